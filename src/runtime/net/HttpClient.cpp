// Placeholder until the libcurl implementation lands.
#include "runtime/net/HttpClient.h"

namespace rt {
struct HttpClient::Impl {};
HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;
std::shared_ptr<HttpTransfer> HttpClient::post(const std::string&, const FormFields&,
                                               HttpCallbacks) {
  return nullptr;
}
std::shared_ptr<HttpTransfer> HttpClient::download(const std::string&, HttpCallbacks) {
  return nullptr;
}
void HttpClient::poll() {}
size_t HttpClient::active() const { return 0; }
}  // namespace rt
