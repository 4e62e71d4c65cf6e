/*
 * Takes HTTP connections, plain or through TLS, on event-loop threads, gathers each request until
 * it is whole, and then either answers it through the callback set by answerDirectly or relays it
 * to the handlers on a loopback port. Each loop owns its connections, its queue and its counters,
 * so these need no lock; the listening socket and the TLS context are shared. listen, useTls and
 * answerDirectly must come before start, because the running threads read what they set without a
 * lock. stop wakes and joins the threads.
 */
#include "service/RequestGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvia::service {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kDirectBody = 64 * 1024;  // posts up to this size are offered to the door

// Folds only ASCII letters and ignores the locale, which is what header names need.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string answer(int status, const char* reason, const std::string& text) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

// What the gate reads from a request head. `forward` is the head as the handlers get it:
// one request per connection, nothing left for the gate to answer, the client's address in
// `Quorvia-Client`, and a `Range` as `Quorvia-Range`, which the handlers answer themselves
// (the HTTP library's own range handling knows no If-Range). Headers of those names from
// the client are dropped.
struct Head {
  size_t bodyLength = 0;
  bool expectContinue = false;
  std::string forward;
  GateRequest request;
  int status = 0;  // non-zero: refuse with this status
  const char* reason = "";
  std::string text;
};

// `head` must run up to and including the empty line that ends it, as readRequest cuts it; the
// first search for a line end relies on that. A refusal is returned as a non-zero `status`, and
// then `forward` is incomplete and must not be used.
Head parseHead(std::string_view head, const GateLimits& limits, const std::string& client) {
  Head h;
  auto refuse = [&h](int status, const char* reason, std::string text) {
    h.status = status;
    h.reason = reason;
    h.text = std::move(text);
    return h;
  };
  size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  if (requestLine.empty() || requestLine.find(' ') == std::string_view::npos)
    return refuse(400, "Bad Request", "malformed request line\n");
  h.forward.reserve(head.size() + 32);
  h.forward.append(requestLine);
  {
    const size_t sp1 = requestLine.find(' ');
    // With no second space sp2 is npos, and the count computed from it is so large that substr
    // takes the rest: "GET /x" gives the target "/x".
    const size_t sp2 = requestLine.find(' ', sp1 + 1);
    h.request.method = std::string(requestLine.substr(0, sp1));
    h.request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    h.request.client = client;
  }
  h.forward += "\r\n";
  bool haveLength = false;
  size_t pos = lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return refuse(400, "Bad Request", "malformed header line\n");
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (equalsNoCase(name, "Content-Length")) {
      // Twelve digits at most keep stoull from overflowing, so the comparison with maxBody below
      // works on the true number. Signs and inner spaces are refused with the other non-digits.
      if (value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse(400, "Bad Request", "malformed Content-Length\n");
      size_t n = std::stoull(std::string(value));
      // The same length given twice is accepted; two different ones would leave the end of the
      // body undecided.
      if (haveLength && n != h.bodyLength)
        return refuse(400, "Bad Request", "conflicting Content-Length\n");
      haveLength = true;
      h.bodyLength = n;
    } else if (equalsNoCase(name, "Transfer-Encoding")) {
      // The end of a body is found by its length alone, so a chunked request could not be told
      // whole.
      return refuse(411, "Length Required", "request bodies need a Content-Length\n");
    } else if (equalsNoCase(name, "Expect")) {
      if (!equalsNoCase(value, "100-continue"))
        return refuse(417, "Expectation Failed", "unknown expectation\n");
      // Left out of `forward`, because readRequest sends the interim answer itself and the
      // handlers get the body together with the head.
      h.expectContinue = true;
      continue;
    } else if (equalsNoCase(name, "Connection") || equalsNoCase(name, "Keep-Alive") ||
               equalsNoCase(name, "Proxy-Connection") || equalsNoCase(name, "Quorvia-Client") ||
               equalsNoCase(name, "Quorvia-Range")) {
      continue;
    } else if (equalsNoCase(name, "Range")) {
      h.request.range = std::string(value);
      h.forward += "Quorvia-Range: ";
      h.forward.append(value);
      h.forward += "\r\n";
      continue;
    }
    // These two are noted for the direct answer and still forwarded, unlike Range above, which
    // goes on under its other name only.
    if (equalsNoCase(name, "If-Range")) h.request.ifRange = std::string(value);
    if (equalsNoCase(name, "Content-Type")) h.request.contentType = std::string(value);
    h.forward.append(line);
    h.forward += "\r\n";
  }
  // Checked on the announced length, so a body that is too large is refused before it has been
  // gathered.
  if (h.bodyLength > limits.maxBody)
    return refuse(413, "Payload Too Large",
                  "request body too large: at most " + std::to_string(limits.maxBody) + " bytes\n");
  h.forward += "Quorvia-Client: " + client + "\r\nConnection: close\r\n\r\n";
  return h;
}

std::string addressText(const sockaddr_storage& peer) {
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(peer);
    // An IPv4 client on an IPv6 socket appears as a mapped address, whose last four of 16 bytes,
    // from index 12, are the IPv4 address. It is written in the short form, so a client has the
    // same text on either kind of socket.
    if (IN6_IS_ADDR_V4MAPPED(&a6.sin6_addr)) {
      ::inet_ntop(AF_INET, &a6.sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      ::inet_ntop(AF_INET6, &a6.sin6_addr, text, sizeof text);
    }
  } else if (peer.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
  }
  return text[0] ? text : "unknown";
}

}  // namespace

// One event loop of the gate: its own connections, on a thread of its own, accepting from
// the listening socket that all loops share.
struct GateLoop {
  // The usual path is Reading, Waiting, Forwarding, closed. A request answered by answerHere skips
  // Waiting, and refuse moves a connection to Answering, which leads only to closing.
  enum class Phase { Reading, Waiting, Forwarding, Answering };

  // Holds bare descriptors and has no destructor that closes them. That lets it be moved into the
  // list, but each one in the list has to end in closeConn, or its sockets, file and TLS session
  // leak.
  struct Conn {
    int client = -1;
    SSL* tls = nullptr;          // with TLS: the client's session
    bool tlsWantsRead = false;   // the last TLS call waits for the client to send
    bool tlsWantsWrite = false;  // ... or to take what is sent
    int backend = -1;
    std::string address;  // the client's, as text
    Phase phase = Phase::Reading;
    Clock::time_point opened;
    // Empty until the client has sent something; refuse sets it anew. deadlineOf picks the time
    // limit by it.
    std::optional<Clock::time_point> firstByte;
    std::string in;
    size_t headEnd = 0;  // 0 until the head is complete: offset of the body
    Head head;
    std::string toBackend;
    size_t sentToBackend = 0;
    bool backendConnected = false;
    // Goes out before `body` and before the file. Through TLS, the file's chunks pass through here
    // too.
    std::string toClient;
    size_t sentToClient = 0;
    bool backendDone = false;
    // The handlers' answer head, until it is whole; a file it names the gate sends itself.
    bool headSeen = false;
    std::string answerHead;
    // The shared pointer keeps the text alive until the last byte is sent, even if its other
    // holders let go of it meanwhile.
    std::shared_ptr<const std::string> body;  // an answer's body sent from where it is kept
    size_t bodyAt = 0;
    int file = -1;
    off_t fileAt = 0;
    size_t fileLeft = 0;

    bool moreToSend() const {
      return sentToClient < toClient.size() || (body && bodyAt < body->size()) || fileLeft > 0;
    }
    bool answered = false;  // a refusal went out whole; waiting for the client to close
    bool dead = false;
  };

  GateLimits limits;
  // Runs on the loop's thread, so while it works all other connections of this loop stand still.
  std::function<std::optional<GateAnswer>(const GateRequest&)> direct;
  SSL_CTX* tlsContext = nullptr;
  int listenFd = -1;
  int wakeFd = -1;
  int backendPort = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  // A list, because `waiting` and the table in run() hold pointers to its elements, which must not
  // move when others are added.
  std::list<Conn> conns;
  std::deque<Conn*> waiting;
  // Number of connections in Phase::Forwarding. Whoever moves a connection into or out of that
  // phase has to adjust it, since startForwarding starts new relays only while it is below
  // maxForwarding.
  size_t forwarding = 0;
  // Equals the sum of `in.size()` over the connections, so each place that empties an `in` has to
  // subtract its size first.
  size_t buffered = 0;  // request bytes held for clients still reading

  explicit GateLoop(GateLimits l) : limits(l) {}
  ~GateLoop() {
    if (tlsContext) SSL_CTX_free(tlsContext);
  }

  // The client side, plain or through TLS, as recv()/send() would answer: bytes, 0 for the
  // end, -1 with errno EAGAIN when it has to wait (for what, then in tlsWants...).
  ssize_t receive(Conn& c, char* buf, size_t n) {
    if (!c.tls) return ::recv(c.client, buf, n, 0);
    c.tlsWantsRead = c.tlsWantsWrite = false;
    // SSL_read also carries the handshake forward, so a first call may return "wait" without a
    // byte of the request. It counts in int, hence the cap on n.
    const int got = SSL_read(c.tls, buf, static_cast<int>(std::min<size_t>(n, INT32_MAX)));
    if (got > 0) return got;
    return tlsFailure(c, got);
  }

  ssize_t transmit(Conn& c, const char* data, size_t n) {
    if (!c.tls) return ::send(c.client, data, n, MSG_NOSIGNAL);
    c.tlsWantsRead = c.tlsWantsWrite = false;
    const int put = SSL_write(c.tls, data, static_cast<int>(std::min<size_t>(n, INT32_MAX)));
    if (put > 0) return put;
    return tlsFailure(c, put);
  }

  // Translates a failed TLS call into errno, so that callers treat both kinds of connection alike.
  // The error queue belongs to the thread, not to the session, so a broken session has to clear
  // it, or the next SSL_get_error for another client of this loop would report the old error.
  ssize_t tlsFailure(Conn& c, int result) {
    switch (SSL_get_error(c.tls, result)) {
      case SSL_ERROR_WANT_READ:
        c.tlsWantsRead = true;
        errno = EAGAIN;
        return -1;
      case SSL_ERROR_WANT_WRITE:
        c.tlsWantsWrite = true;
        errno = EAGAIN;
        return -1;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      default:
        // A failed handshake (a plain HTTP client, an unknown CA) or a broken session.
        ERR_clear_error();
        errno = ECONNRESET;
        return -1;
    }
  }

  // What to poll the client for, besides what the phase wants.
  short tlsEvents(const Conn& c) const {
    if (!c.tls) return 0;
    return static_cast<short>((c.tlsWantsRead ? POLLIN : 0) | (c.tlsWantsWrite ? POLLOUT : 0));
  }

  // Releases what the connection holds and marks it dead instead of erasing it, since the round in
  // progress may still have pointers to it. Call it once: the phase stays as it is, so a second
  // call in Forwarding would lower the counter again.
  void closeConn(Conn& c) {
    buffered -= c.in.size();
    // The swap frees the memory at once; clear() would keep the capacity.
    std::string().swap(c.in);
    if (c.tls) {
      SSL_shutdown(c.tls);  // one try at a close notice; the socket goes anyway
      SSL_free(c.tls);
      c.tls = nullptr;
      ERR_clear_error();
    }
    if (c.client >= 0) ::close(c.client);
    if (c.backend >= 0) ::close(c.backend);
    if (c.file >= 0) ::close(c.file);
    c.client = c.backend = c.file = -1;
    c.body.reset();
    if (c.phase == Phase::Forwarding) --forwarding;
    c.dead = true;
  }

  // Replaces whatever was to be sent by a short error answer, so it may be called only while
  // nothing of another answer has gone out. It does not touch `forwarding`: a caller that refuses
  // a connection in that phase lowers the counter itself.
  void refuse(Conn& c, int status, const char* reason, const std::string& text) {
    buffered -= c.in.size();
    std::string().swap(c.in);
    c.firstByte = Clock::now();  // the answer gets a deadline of its own
    c.phase = Phase::Answering;
    c.toClient = answer(status, reason, text);
    c.sentToClient = 0;
    c.answered = false;
  }

  // A few at a time, so that the loops sharing the listening socket share the clients.
  void acceptAll() {
    for (int taken = 0; taken < 8 && conns.size() < limits.maxConnections; ++taken) {
      sockaddr_storage peer{};
      socklen_t peerLength = sizeof peer;
      int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
      // Usually EAGAIN, as when another loop was quicker to take the client; poll reports the
      // socket again if someone is still waiting.
      if (fd < 0) return;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      Conn c;
      c.client = fd;
      c.address = addressText(peer);
      if (tlsContext) {
        c.tls = SSL_new(tlsContext);
        if (!c.tls || SSL_set_fd(c.tls, fd) != 1) {
          if (c.tls) SSL_free(c.tls);
          ERR_clear_error();
          ::close(fd);
          continue;
        }
        // Fixes the server's role without shaking hands yet; the first SSL_read does that, so a
        // slow handshake never blocks the loop and falls under the idle limit.
        SSL_set_accept_state(c.tls);
      }
      c.opened = Clock::now();
      conns.push_back(std::move(c));
    }
  }

  void readRequest(Conn& c) {
    char buf[16 * 1024];
    // Reads until the socket has no more or the request is whole. With TLS this matters: bytes
    // already decrypted lie in the session, where poll does not see them.
    for (;;) {
      ssize_t n = receive(c, buf, sizeof buf);
      if (n == 0) return closeConn(c);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        return closeConn(c);
      }
      if (!c.firstByte) c.firstByte = Clock::now();
      // Tested before the bytes are appended, so that refuse subtracts only what has been counted.
      // The limit is for all clients of this loop together, not for one.
      if (buffered + static_cast<size_t>(n) > limits.maxBuffered)
        return refuse(c, 503, "Service Unavailable", "the service is busy, try again later\n");
      c.in.append(buf, static_cast<size_t>(n));
      buffered += static_cast<size_t>(n);
      if (c.headEnd == 0) {
        // Searches only the new bytes and the three before them, as the end mark may be split
        // between reads. With 100 bytes held and 50 new ones, the size is 150 and the search
        // starts at 97.
        size_t from = c.in.size() > static_cast<size_t>(n) + 3 ? c.in.size() - n - 3 : 0;
        size_t at = c.in.find("\r\n\r\n", from);
        if (at == std::string::npos) {
          if (c.in.size() > limits.maxHead)
            return refuse(c, 431, "Request Header Fields Too Large", "request head too large\n");
          continue;
        }
        // The end mark can arrive in the same read that crosses the limit, so a complete head is
        // measured too.
        if (at > limits.maxHead)
          return refuse(c, 431, "Request Header Fields Too Large", "request head too large\n");
        c.headEnd = at + 4;
        c.head = parseHead(std::string_view(c.in).substr(0, c.headEnd), limits, c.address);
        if (c.head.status != 0) return refuse(c, c.head.status, c.head.reason, c.head.text);
        // A client that asked may hold its body back until it gets this line. If the body has come
        // already, the line is not needed.
        if (c.head.expectContinue && c.in.size() < c.headEnd + c.head.bodyLength) {
          static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
          transmit(c, kContinue, sizeof kContinue - 1);
        }
      }
      // Reached only with a parsed head, because the search above goes on reading until it has
      // one. Without a body bodyLength is 0, and the request is whole as soon as its head is.
      if (c.in.size() >= c.headEnd + c.head.bodyLength) {
        // Whole: anything after it would be a second request, which this connection never gets.
        buffered -= c.in.size();
        if (c.head.bodyLength <= kDirectBody) {
          // Copied, not moved: if answerHere declines, the same bytes are needed again for the
          // handlers.
          c.head.request.body.assign(c.in, c.headEnd, c.head.bodyLength);
          if (answerHere(c)) return;
        }
        c.toBackend = std::move(c.head.forward);
        c.toBackend.append(c.in, c.headEnd, c.head.bodyLength);
        // Must come after the append, which reads from `in`. Emptying it also keeps closeConn and
        // refuse from subtracting these bytes a second time.
        std::string().swap(c.in);
        c.phase = Phase::Waiting;
        waiting.push_back(&c);
        return;
      }
    }
  }

  // A request the service answers at the door: the answer goes out as a forwarded one does,
  // without a deadline, a file by sendfile().
  bool answerHere(Conn& c) {
    if (!direct) return false;
    std::optional<GateAnswer> a = direct(c.head.request);
    if (!a) return false;
    // The file is opened and measured before the connection is changed, so returning false leaves
    // the request intact for forwarding.
    if (!a->filePath.empty()) {
      const int fd = ::open(a->filePath.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      // The file must reach to the end of the wanted part: offset 100 and length 50 need at least
      // 150 bytes.
      if (fd < 0 || ::fstat(fd, &st) != 0 ||
          static_cast<uint64_t>(st.st_size) < a->offset + a->length) {
        if (fd >= 0) ::close(fd);
        return false;  // the handlers make it again
      }
      c.file = fd;
      c.fileAt = static_cast<off_t>(a->offset);
      c.fileLeft = static_cast<size_t>(a->length);
    }
    std::string().swap(c.in);
    c.toClient = std::move(a->head);
    c.sentToClient = 0;
    c.body = std::move(a->body);
    c.bodyAt = 0;
    // There is no backend here. With these two set, the connection looks like a relay whose
    // handlers have finished, and run() sends the rest and closes it like any other.
    c.backendDone = true;
    c.headSeen = true;
    c.phase = Phase::Forwarding;
    // Balances the decrement in closeConn; the limit itself is not asked, since no handler is
    // occupied.
    ++forwarding;
    return true;
  }

  void startForwarding() {
    while (!waiting.empty() && forwarding < limits.maxForwarding) {
      Conn& c = *waiting.front();
      waiting.pop_front();
      // The client may have hung up while its request was queued; its descriptors are closed
      // already.
      if (c.dead) continue;
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(backendPort));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // On a non-blocking socket EINPROGRESS is the normal result; pumpBackend learns later how
      // the connect ended.
      if (fd < 0 || (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                     errno != EINPROGRESS)) {
        if (fd >= 0) ::close(fd);
        refuse(c, 503, "Service Unavailable", "the service cannot take the request now\n");
        continue;
      }
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      c.backend = fd;
      c.phase = Phase::Forwarding;
      ++forwarding;
    }
  }

  void pumpBackend(Conn& c, short revents) {
    // The first event tells that the connect has ended, and SO_ERROR holds its result, 0 for
    // success.
    if (!c.backendConnected && (revents & (POLLOUT | POLLERR | POLLHUP))) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(c.backend, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        ::close(c.backend);
        // Cleared so that closeConn does not close the same number again, which might by then
        // belong to another connection. The counter is lowered here because refuse changes the
        // phase, after which closeConn leaves it alone.
        c.backend = -1;
        --forwarding;
        refuse(c, 502, "Bad Gateway", "the service cannot take the request now\n");
        return;
      }
      c.backendConnected = true;
    }
    if (!c.backendConnected) return;
    while (c.sentToBackend < c.toBackend.size()) {
      ssize_t n = ::send(c.backend, c.toBackend.data() + c.sentToBackend,
                         c.toBackend.size() - c.sentToBackend, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        return closeConn(c);
      }
      c.sentToBackend += static_cast<size_t>(n);
      if (c.sentToBackend == c.toBackend.size()) {
        std::string().swap(c.toBackend);
        c.sentToBackend = 0;
      }
    }
    // The next piece is fetched only when the client has taken the last one. A slow client
    // therefore slows the handlers down instead of filling memory: once the head is through, at
    // most one kChunk of 64 KiB is held.
    if (c.sentToClient >= c.toClient.size() && !c.backendDone && (revents & (POLLIN | POLLHUP))) {
      c.toClient.resize(kChunk);
      ssize_t n = ::recv(c.backend, c.toClient.data(), kChunk, 0);
      if (n > 0) {
        c.toClient.resize(static_cast<size_t>(n));
      } else {
        c.toClient.clear();
        // A read error ends the answer just as a close does; what has arrived is still passed on.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
          c.backendDone = true;
      }
      c.sentToClient = 0;
      if (!c.headSeen) takeHead(c);
    }
  }

  // Holds the answer back until its head is whole. A head with Quorvia-Send-File
  // ("OFFSET LENGTH PATH") gets that part of the file as its body, sent from here.
  void takeHead(Conn& c) {
    c.answerHead += c.toClient;
    c.toClient.clear();
    const size_t end = c.answerHead.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (c.backendDone || c.answerHead.size() > limits.maxHead) {
        c.headSeen = true;  // not an answer to look into: passed on as it is
        c.toClient.swap(c.answerHead);
      }
      return;
    }
    c.headSeen = true;
    // Keeps the line end of the last header but not the empty line after it, so every line in the
    // loop below ends in CR LF and the search for it succeeds.
    std::string_view head = std::string_view(c.answerHead).substr(0, end + 2);
    std::string_view sendFile;
    std::string rewritten;
    size_t pos = 0;
    while (pos < head.size()) {
      size_t eol = head.find("\r\n", pos);
      std::string_view line = head.substr(pos, eol - pos);
      pos = eol + 2;
      const size_t colon = line.find(':');
      std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
      if (equalsNoCase(name, "Quorvia-Send-File")) {
        sendFile = trim(line.substr(colon + 1));
        continue;
      }
      // The length the handlers gave is for their own body; the one of the file part is added
      // below.
      if (equalsNoCase(name, "Content-Length")) continue;
      rewritten.append(line);
      rewritten += "\r\n";
    }
    // An ordinary answer goes out exactly as it came, with its own Content-Length and any start of
    // the body that arrived along with the head. `rewritten` is then dropped.
    if (sendFile.empty()) {
      c.toClient.swap(c.answerHead);
      return;
    }
    // OFFSET LENGTH PATH
    const size_t s1 = sendFile.find(' ');
    // For "0 1024 /data/a b.mp3" s1 is 1 and s2 is 6: the numbers are read from "0 1024", and the
    // path is all that follows, spaces included.
    const size_t s2 = s1 == std::string_view::npos ? s1 : sendFile.find(' ', s1 + 1);
    unsigned long long offset = 0, length = 0;
    bool ok =
        s2 != std::string_view::npos && std::sscanf(std::string(sendFile.substr(0, s2)).c_str(),
                                                    "%llu %llu", &offset, &length) == 2;
    int fd = -1;
    struct stat st {};
    if (ok) {
      fd = ::open(std::string(sendFile.substr(s2 + 1)).c_str(), O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && ::fstat(fd, &st) == 0 &&
           static_cast<unsigned long long>(st.st_size) >= offset + length;
    }
    std::string().swap(c.answerHead);
    c.backendDone = true;  // the handlers have said all they will
    // Nothing of the answer has been sent yet, since the head was held back, so it can still be
    // replaced by an error.
    if (!ok) {
      if (fd >= 0) ::close(fd);
      c.toClient = answer(500, "Internal Server Error", "the file could not be read\n");
      return;
    }
    rewritten += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    c.toClient = std::move(rewritten);
    c.file = fd;
    c.fileAt = static_cast<off_t>(offset);
    c.fileLeft = static_cast<size_t>(length);
  }

  // Writes what waits for the client, then the rest of a file being sent; true when all of
  // it went out. A plain connection gets the file by sendfile(), TLS through a buffer.
  bool flushClient(Conn& c) {
    // Only a file through TLS goes round again: each turn puts a chunk into toClient and sends it
    // at the top. A false result means either that the client has to be waited for or that
    // closeConn has run, so callers look at `dead` afterwards.
    for (;;) {
      while (c.sentToClient < c.toClient.size()) {
        ssize_t n =
            transmit(c, c.toClient.data() + c.sentToClient, c.toClient.size() - c.sentToClient);
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
          closeConn(c);
          return false;
        }
        c.sentToClient += static_cast<size_t>(n);
      }
      while (c.body && c.bodyAt < c.body->size()) {
        ssize_t n = transmit(c, c.body->data() + c.bodyAt, c.body->size() - c.bodyAt);
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
          closeConn(c);
          return false;
        }
        c.bodyAt += static_cast<size_t>(n);
      }
      if (c.fileLeft == 0) return true;
      if (c.tls) {
        c.toClient.resize(std::min(c.fileLeft, kChunk));
        // pread takes its position from fileAt, which is moved on by what was really read; the
        // buffer is then cut to that size.
        ssize_t n = ::pread(c.file, c.toClient.data(), c.toClient.size(), c.fileAt);
        // The head has already promised the full length, so a part that cannot be read leaves only
        // closing as a sign to the client.
        if (n <= 0) {
          closeConn(c);
          return false;
        }
        c.toClient.resize(static_cast<size_t>(n));
        c.sentToClient = 0;
        c.fileAt += n;
        c.fileLeft -= static_cast<size_t>(n);
        continue;
      }
      c.toClient.clear();
      c.sentToClient = 0;
      while (c.fileLeft > 0) {
        // sendfile moves fileAt on by itself, so only fileLeft is counted here. One call sends at
        // most 4 MiB (1 << 22).
        ssize_t n = ::sendfile(c.client, c.file, &c.fileAt, std::min<size_t>(c.fileLeft, 1 << 22));
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
          closeConn(c);
          return false;
        }
        if (n == 0) {  // the file got shorter
          closeConn(c);
          return false;
        }
        c.fileLeft -= static_cast<size_t>(n);
      }
      return true;
    }
  }

  Clock::time_point deadlineOf(const Conn& c) const {
    // With an idle limit of 10 s and a deadline of 30 s, a client accepted at 0 s has until 10 s
    // to send something; if its first byte comes at 8 s, the whole request must be there by 38 s.
    // Later bytes do not extend this.
    return c.firstByte ? *c.firstByte + limits.deadline : c.opened + limits.idle;
  }

  void run() {
    std::vector<pollfd> fds;
    // Entry i belongs to fds[i], so both must always be filled together. Without a connection,
    // false marks the wake descriptor and true the listening socket.
    std::vector<std::pair<Conn*, bool>> owners;  // bool: the backend side
    while (!stopping) {
      fds.clear();
      owners.clear();
      fds.push_back({wakeFd, POLLIN, 0});
      owners.emplace_back(nullptr, false);
      // A full loop does not poll the listening socket: it could not take the client, and poll
      // would return at once over and over. New clients stay in the system's queue or go to
      // another loop.
      if (conns.size() < limits.maxConnections) {
        fds.push_back({listenFd, POLLIN, 0});
        owners.emplace_back(nullptr, true);
      }
      auto now = Clock::now();
      auto wake = now + std::chrono::seconds(1);
      for (Conn& c : conns) {
        switch (c.phase) {
          case Phase::Reading:
            fds.push_back({c.client, static_cast<short>(POLLIN | tlsEvents(c)), 0});
            owners.emplace_back(&c, false);
            wake = std::min(wake, deadlineOf(c));
            break;
          case Phase::Waiting:
            // poll reports hang-ups and errors even when no events are asked for. No deadline
            // applies here, since the client has done its part.
            fds.push_back({c.client, 0, 0});  // hang-ups only
            owners.emplace_back(&c, false);
            break;
          case Phase::Forwarding: {
            bool pending = c.moreToSend();
            fds.push_back(
                {c.client,
                 static_cast<short>(pending ? (c.tls ? tlsEvents(c) | POLLOUT : POLLOUT) : 0), 0});
            owners.emplace_back(&c, false);
            short want = 0;
            // Writability also announces the end of the connect, so it is wanted before there is a
            // connection as well as while request bytes are left.
            if (!c.backendConnected || c.sentToBackend < c.toBackend.size()) want |= POLLOUT;
            if (!pending && !c.backendDone) want |= POLLIN;
            // For a request answered at the door the backend is -1, and poll ignores negative
            // descriptors.
            fds.push_back({c.backend, want, 0});
            owners.emplace_back(&c, true);
            break;
          }
          case Phase::Answering:
            // The rest of what the client sends is read and dropped: closing with unread
            // bytes would reset the connection before the client reads its answer.
            fds.push_back(
                {c.client,
                 static_cast<short>((c.answered ? POLLIN : POLLIN | POLLOUT) | tlsEvents(c)), 0});
            owners.emplace_back(&c, false);
            wake = std::min(wake, deadlineOf(c));
            break;
        }
      }
      // The cast cuts off fractions, so 1 ms is added: with 0.4 ms left the timeout would
      // otherwise be 0, and the loop would spin until the deadline had passed.
      int timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1));
      int ready = ::poll(fds.data(), fds.size(), timeout);
      if (ready < 0 && errno != EINTR) {
        std::perror("quorvia-service: poll");
        break;
      }
      // After EINTR `ready` is -1 and the events are not looked at, but the deadlines below are
      // still checked.
      for (size_t i = 0; i < fds.size() && ready > 0; ++i) {
        const short ev = fds[i].revents;
        if (ev == 0) continue;
        auto [c, backendSide] = owners[i];
        if (!c) {
          if (backendSide)
            acceptAll();
          else {
            uint64_t v;
            // Resets the counter of the eventfd; otherwise the next poll would return at once. The
            // loop condition looks at `stopping` itself.
            [[maybe_unused]] auto r = ::read(wakeFd, &v, sizeof v);
          }
          continue;
        }
        // A relay has two entries in the table. If the client's entry closed the connection, the
        // backend's must be skipped.
        if (c->dead) continue;
        if (backendSide) {
          pumpBackend(*c, ev);
          continue;
        }
        switch (c->phase) {
          case Phase::Reading:
            // A hang-up is not treated as an error here, because bytes sent before it may still be
            // waiting; readRequest closes when it reaches the end.
            if (ev & (POLLERR | POLLNVAL))
              closeConn(*c);
            else
              readRequest(*c);
            break;
          case Phase::Waiting:
            if (ev & (POLLERR | POLLHUP | POLLNVAL)) closeConn(*c);
            break;
          case Phase::Forwarding:
            if (ev & (POLLERR | POLLNVAL))
              closeConn(*c);
            else if (ev & (POLLOUT | POLLIN))
              flushClient(*c);
            else if (ev & POLLHUP)
              closeConn(*c);
            break;
          case Phase::Answering:
            if (ev & (POLLERR | POLLHUP | POLLNVAL))
              closeConn(*c);
            else if (flushClient(*c))
              closeConn(*c);
            break;
        }
      }
      now = Clock::now();
      for (Conn& c : conns) {
        if (c.dead) continue;
        if (c.phase == Phase::Reading && now >= deadlineOf(c)) {
          // A client that has begun a request is told why it ends; one that has sent nothing is
          // just closed.
          if (c.firstByte)
            refuse(c, 408, "Request Timeout", "the request did not arrive in time\n");
          else
            closeConn(c);
        } else if (c.phase == Phase::Answering && now >= deadlineOf(c)) {
          closeConn(c);  // a client that does not take its answer
        } else if (c.phase == Phase::Forwarding && c.backendDone && !c.moreToSend()) {
          closeConn(c);
        }
      }
      startForwarding();
      conns.remove_if([](const Conn& c) { return c.dead; });
    }
    // Answers still under way are cut off here; stopping does not wait for them.
    for (Conn& c : conns) {
      if (!c.dead) closeConn(c);
    }
    conns.clear();
    waiting.clear();
  }
};

struct RequestGate::Impl {
  // Held by pointer, so that a loop keeps its address: its thread works on a reference to it.
  std::vector<std::unique_ptr<GateLoop>> loops;
};

RequestGate::RequestGate(GateLimits limits) : impl_(std::make_unique<Impl>()) {
  size_t n = limits.loops;
  // hardware_concurrency may return 0, which the clamp turns into 1 loop; 8 cores give 2 loops, 32
  // give 4.
  if (n == 0) n = std::clamp<size_t>(std::thread::hardware_concurrency() / 4, 1, 4);
  // The limits hold for all loops together.
  GateLimits each = limits;
  // Division rounds down, so 10 connections over 4 loops allow 2 in each, 8 in all.
  each.maxConnections = std::max<size_t>(1, limits.maxConnections / n);
  each.maxForwarding = std::max<size_t>(1, limits.maxForwarding / n);
  // The lower bound lets a single request of the largest permitted size fit into one loop's share,
  // however small maxBuffered is.
  each.maxBuffered = std::max<size_t>(limits.maxBody + limits.maxHead, limits.maxBuffered / n);
  for (size_t i = 0; i < n; ++i) impl_->loops.push_back(std::make_unique<GateLoop>(each));
}

RequestGate::~RequestGate() {
  // First of all, since the threads use the descriptors closed below.
  stop();
  for (auto& loop : impl_->loops) {
    if (loop->listenFd >= 0) ::close(loop->listenFd);
    if (loop->wakeFd >= 0) ::close(loop->wakeFd);
  }
}

int RequestGate::listen(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Only numeric addresses are taken, so no name lookup can delay the start.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    error = "not a numeric address: " + host;
    return -1;
  }
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    error = std::string("cannot listen on ") + host + ":" + service + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return -1;
  }
  ::freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  // Read back from the socket because with port 0 the system chooses one, and the caller learns it
  // from the return value.
  int boundPort = bound.ss_family == AF_INET6
                      ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  for (auto& loop : impl_->loops) {
    if (loop->listenFd >= 0) ::close(loop->listenFd);
    // Every loop owns a descriptor of its own for the same socket and can close it without harm to
    // the others. If duplicating fails, -1 stays here and start reports it.
    loop->listenFd =
        loop.get() == impl_->loops.front().get() ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  return boundPort;
}

bool RequestGate::useTls(const std::string& certFile, const std::string& keyFile,
                         std::string& error) {
  auto failed = [&error](const std::string& what) {
    char reason[256] = "";
    // Takes the oldest entry of the thread's error queue and drops the rest, so that they do not
    // show up in a later TLS call.
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    ERR_clear_error();
    error = what + (reason[0] ? std::string(": ") + reason : std::string());
    return false;
  };
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return failed("cannot start TLS");
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // flushClient counts what each call has sent, so SSL_write may return after part of the data. A
  // repeated write may also pass a buffer at another address, as long as the bytes are the same.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
  if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
    SSL_CTX_free(ctx);
    return failed("cannot read the TLS certificate " + certFile);
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    return failed("cannot read the TLS key " + keyFile);
  }
  if (SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    return failed("the TLS key " + keyFile + " does not belong to the certificate " + certFile);
  }
  for (auto& loop : impl_->loops) {
    if (loop->tlsContext) SSL_CTX_free(loop->tlsContext);
    // SSL_CTX_new gave one reference, which the first loop takes; each other loop needs its own,
    // because every GateLoop frees the context in its destructor. With 3 loops the count is 3.
    if (loop.get() != impl_->loops.front().get()) SSL_CTX_up_ref(ctx);
    loop->tlsContext = ctx;
  }
  return true;
}

void RequestGate::answerDirectly(
    std::function<std::optional<GateAnswer>(const GateRequest&)> answer) {
  // Each loop gets a copy, but copies can still share what they refer to, and the loops call them
  // from different threads at the same time.
  for (auto& loop : impl_->loops) loop->direct = answer;
}

bool RequestGate::start(int backendPort, std::string& error) {
  for (auto& loop : impl_->loops) {
    GateLoop& s = *loop;
    if (s.listenFd < 0) {
      error = "the gate is not listening";
      // Ends the loops that earlier rounds have already started, so a failed start leaves no
      // thread running.
      stop();
      return false;
    }
    s.backendPort = backendPort;
    // Kept over a stop, so a later start uses it again; the destructor closes it.
    if (s.wakeFd < 0) s.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.wakeFd < 0) {
      error = std::string("eventfd: ") + std::strerror(errno);
      stop();
      return false;
    }
    s.stopping = false;
    s.thread = std::thread([&s] { s.run(); });
  }
  return true;
}

void RequestGate::stop() {
  // Two passes: all loops are told to stop before any is joined, so they wind down side by side.
  // The flag is set before the write, so a loop that wakes up finds it.
  for (auto& loop : impl_->loops) {
    GateLoop& s = *loop;
    if (!s.thread.joinable()) continue;
    s.stopping = true;
    uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(s.wakeFd, &one, sizeof one);
  }
  for (auto& loop : impl_->loops) {
    GateLoop& s = *loop;
    if (!s.thread.joinable()) continue;
    s.thread.join();
    // Closed at once, so that clients of a stopped service are refused instead of left waiting.
    ::close(s.listenFd);
    // A gate that has been stopped needs listen again before start, which checks for this value.
    s.listenFd = -1;
  }
}

}  // namespace quorvia::service
