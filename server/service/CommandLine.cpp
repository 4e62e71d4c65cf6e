/*
 * Turns the argument list into service options and runs the service with them. parse reads the
 * flags one by one, then checks the combinations that depend on several of them. runMain ends
 * early for a bad command line, for help and for the account list; otherwise it blocks the stop
 * signals, starts the service and sleeps until one arrives. The exit status is 2 for a bad command
 * line, 1 when the service cannot load or start, and 0 otherwise.
 */
#include "service/CommandLine.h"

#include <csignal>
#include <ostream>

namespace quorvia::service {
namespace {

// The whole text has to be the number: for "80x" stoi stops after 2 of 3 characters, so it is
// refused. Text without digits or beyond the range of int makes stoi throw, which also ends as
// false. `out` changes only on success.
bool toNumber(const std::string& s, int low, int high, int& out) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    if (used != s.size() || v < low || v > high) return false;
    out = v;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string CommandLine::usage() {
  return "usage: quorvia-service [options]\n"
         "  --port N             port to listen on (default 8765; 0 picks a free one)\n"
         "  --host ADDR          address to bind (default 127.0.0.1)\n"
         "  --public-url URL     what addresses in answers start with, as clients reach the\n"
         "                       service (default http://HOST:PORT; needed for a HOST that\n"
         "                       is not loopback)\n"
         "  --data DIR           data folder (default ./quorvia-service-data)\n"
         "  --tls-cert FILE      serve HTTPS with this certificate (PEM, chain after it)\n"
         "  --tls-key FILE       ... and this private key (PEM)\n"
         "  --fixture PATH       accounts and lessons from a JSON fixture instead of demo data\n"
         "  --accounts           print the accounts (name<TAB>password, guest last) and exit\n"
         "  --guest-user NAME    guest account name (default guest)\n"
         "  --guest-password PW  guest account password (default guest2026)\n"
         "  --update-version V   version the update document announces (default 1.04)\n"
         "  --update-url URL     installer address in the update document\n"
         "  --throttle KBPS      send every file at this rate\n"
         "  --now TIME           start the service's clock at \"YYYY-MM-DD HH:MM:SS\"\n"
         "  --reset              make the demo data of the data folder again\n"
         "  --control            /control endpoints also off the loopback address\n"
         "  --no-control         no /control endpoints (default when --host is not loopback)\n"
         "  --no-prewarm         draw pictures only when first asked for\n"
         "  --no-throttle        no limit on failed sign-ins and registrations (for tests)\n"
         "  --no-feed-cache      make every sign-in's feed anew (for comparison)\n"
         "  --quiet              no request log on standard error\n";
}

bool CommandLine::parse(const std::vector<std::string>& args, std::string& error) {
  options.logRequests = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop does not read it as a flag next. The value itself is
    // not looked at: "--host --quiet" takes "--quiet" as the host.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--accounts") {
      listAccounts = true;
    } else if (a == "--help" || a == "-h") {
      // Only noted here. Parsing goes on, so "--help --nope" still ends as an unknown option.
      help = true;
    } else if (a == "--reset") {
      options.resetDemo = true;
    } else if (a == "--no-control") {
      options.control = false;
      controlAsked = true;
    } else if (a == "--control") {
      options.control = true;
      controlAsked = true;
    } else if (a == "--no-prewarm") {
      options.prewarm = false;
    } else if (a == "--no-feed-cache") {
      options.feedCache = false;
    } else if (a == "--no-throttle") {
      options.signInThrottle.attempts = 0;
      options.registrationThrottle.attempts = 0;
    } else if (a == "--quiet") {
      options.logRequests = false;
    } else if (a == "--port") {
      // A missing value gets this message too, since it replaces the one that value() has just
      // set.
      if (!value(v) || !toNumber(v, 0, 65535, options.port)) {
        error = "--port needs a number from 0 to 65535";
        return false;
      }
    } else if (a == "--throttle") {
      if (!value(v) || !toNumber(v, 0, 1000000, options.throttleKBps)) {
        error = "--throttle needs a rate in KB/s";
        return false;
      }
    } else if (a == "--host") {
      if (!value(options.host)) return false;
    } else if (a == "--public-url") {
      if (!value(options.publicUrl)) return false;
      if (!normalizePublicUrl(options.publicUrl, error)) return false;
    } else if (a == "--tls-cert") {
      if (!value(options.tlsCert)) return false;
    } else if (a == "--tls-key") {
      if (!value(options.tlsKey)) return false;
    } else if (a == "--data") {
      if (!value(v)) return false;
      options.dataDir = v;
    } else if (a == "--fixture") {
      if (!value(v)) return false;
      options.fixture = v;
    } else if (a == "--guest-user") {
      if (!value(options.guestUser)) return false;
    } else if (a == "--guest-password") {
      if (!value(options.guestPassword)) return false;
    } else if (a == "--update-version") {
      if (!value(options.updateVersion)) return false;
    } else if (a == "--update-url") {
      if (!value(options.updateUrl)) return false;
    } else if (a == "--now") {
      if (!value(v)) return false;
      options.now = parseDateText(v);
      if (!options.now) {
        error = "--now needs \"YYYY-MM-DD HH:MM:SS\"";
        return false;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // The control endpoints change data without a password: off when the service is reachable
  // from other machines, unless asked for.
  const bool loopback = isLoopbackHost(options.host);
  // Decided after the loop, so the order of --host and --control on the command line makes no
  // difference.
  if (!loopback && !controlAsked) options.control = false;
  // Either both are given or neither; one alone stops here.
  if (options.tlsCert.empty() != options.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  // With a loopback host the public address may stay empty.
  if (!loopback && options.publicUrl.empty()) {
    error = "--host " + options.host +
            " needs --public-url: the address clients reach the service at, for the addresses "
            "in its answers";
    return false;
  }
  if (options.guestUser.empty() || options.guestPassword.empty()) {
    error = "the guest account needs a name and a password";
    return false;
  }
  return true;
}

int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine cl;
  std::string error;
  if (!cl.parse(args, error)) {
    err << "quorvia-service: " << error << "\n" << CommandLine::usage();
    return 2;
  }
  if (cl.help) {
    out << CommandLine::usage();
    return 0;
  }
  if (cl.listAccounts) {
    // Listing accounts needs no pictures, and load() is called in place of start(), so this path
    // returns without waiting for a signal.
    cl.options.prewarm = false;
    Service service(cl.options);
    if (!service.load(error)) {
      err << "quorvia-service: " << error << "\n";
      return 1;
    }
    for (const auto& [name, password] : service.accounts()) out << name << "\t" << password << "\n";
    out.flush();
    return 0;
  }

  // The signals are taken by this thread alone: block them before any other thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A new thread inherits the mask of the one that creates it, so threads created from here on
  // have both signals blocked too. A signal that comes during start-up stays pending until sigwait
  // takes it, instead of ending the process by its default action.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Service service(cl.options);
  if (!service.start(error)) {
    err << "quorvia-service: " << error << "\n";
    return 1;
  }
  // endl flushes, so a program that reads this through a pipe learns the port at once. That
  // matters with --port 0, where the number is not known beforehand.
  out << "listening on " << service.port() << std::endl;
  err << "quorvia-service: serving " << service.baseUrl() << " from " << cl.options.dataDir.string()
      << " (accounts: quorvia-service --accounts --data " << cl.options.dataDir.string() << ")"
      << std::endl;
  int received = 0;
  // Sleeps until SIGINT or SIGTERM is pending. Which of the two came makes no difference to the
  // stop or to the exit status.
  sigwait(&signals, &received);
  service.stop();
  return 0;
}

}  // namespace quorvia::service
