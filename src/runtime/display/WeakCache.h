#pragma once

#include <algorithm>
#include <map>
#include <memory>

namespace rt {

// Values in use, found by key while someone holds them: the cache keeps no
// value alive, so a value goes with its last holder and its entry is pruned
// when the cache has doubled since the last prune. For one thread.
template <class Key, class T>
class WeakCache {
 public:
  // The value kept under `key`, if it is still held somewhere.
  std::shared_ptr<T> find(const Key& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.lock();
  }

  void keep(const Key& key, const std::shared_ptr<T>& value) {
    entries_[key] = value;
    if (entries_.size() < pruneAt_) return;
    std::erase_if(entries_, [](const auto& e) { return e.second.expired(); });
    pruneAt_ = std::max<size_t>(256, entries_.size() * 2);
  }

 private:
  std::map<Key, std::weak_ptr<T>> entries_;
  size_t pruneAt_ = 256;
};

}  // namespace rt
