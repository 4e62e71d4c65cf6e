// What the service keeps of what it receives: one JSON object per line in a file of the
// data folder (usage.jsonl, registrations.jsonl, followups.jsonl). Thread-safe.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvia::service {

class RecordStore {
 public:
  explicit RecordStore(std::filesystem::path dataDir);

  // Appends `record` as one line; false (and a trace) when the file cannot be written.
  bool append(const std::string& file, const nlohmann::json& record);
  // Every line of `file` that holds a JSON object; unreadable lines are skipped.
  std::vector<nlohmann::json> read(const std::string& file) const;

 private:
  std::filesystem::path dataDir_;
  mutable std::mutex mutex_;
};

}  // namespace quorvia::service
