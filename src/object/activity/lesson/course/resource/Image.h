#pragma once

#include <memory>
#include <string>

namespace quorvia {

class Resource;

// One page of a slide deck.
class Image {
 public:
  explicit Image(const std::shared_ptr<Resource>& resource_ = {}) : resource(resource_) {}

  // The deck's name, "-o-", then the page's name from the feed.
  std::string name;
  // Page index from 0.
  int page = 0;
  std::string url;
  // Size in kilobytes.
  int size = 0;
  // This page's file was stored during the current run (not kept in the database).
  bool isLoadComplete = false;
  // The deck (which holds the page, so this link does not).
  std::weak_ptr<Resource> resource;
};

}  // namespace quorvia
