// The sign-in answer through the feed import: any text the service might send
// is imported into the local database as one transaction.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzApp.h"
#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "util/DataBaseControl.h"
#include "util/XmlParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& h = quorvia::fuzz::app();
  static int runs = 0;
  // A fresh database now and then, so that it stays small over long runs.
  if (++runs % 2000 == 0) {
    quorvia::DataBaseControl::resetInstance();
    h.app().files().remove(std::string(quorvia::StorageFolder) +
                           quorvia::DataBaseControl::fileName);
  }
  std::string answer(reinterpret_cast<const char*>(data), size);
  quorvia::XmlParse(quorvia::fuzz::owner).importActivityXml(answer);
  // The connection must be usable afterwards whatever the feed did.
  auto& db = quorvia::DataBaseControl::getInstance();
  if (db.isOpen() && db.inTransaction()) __builtin_trap();
  return 0;
}
