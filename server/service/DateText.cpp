#include "service/DateText.h"

#include <string_view>

#include "runtime/app/LocalDateTime.h"

namespace quorvia::service {
namespace {

using rt::LocalDateTime;

LocalDateTime fieldsOf(LocalTime t) {
  return LocalDateTime::fromEpochMs(static_cast<int64_t>(t) * 1000);
}

LocalTime instantOf(const LocalDateTime& fields) {
  return static_cast<LocalTime>(fields.toEpochMs() / 1000);
}

std::string_view trim(std::string_view s) {
  const char* space = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(space);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(space) - b + 1);
}

}  // namespace

std::string formatDateText(LocalTime t) { return fieldsOf(t).toDatabaseText(); }

std::string formatLocaleText(LocalTime t) { return fieldsOf(t).toSignInText(); }

std::optional<LocalTime> parseDateText(const std::string& text) {
  const std::string_view s = trim(text);
  auto fields = LocalDateTime::fromDatabaseText(s);
  if (!fields) fields = LocalDateTime::fromSignInText(s);
  if (!fields) return std::nullopt;
  return instantOf(*fields);
}

LocalTime localDayAt(LocalTime t, int days, int hour, int minute) {
  LocalDateTime day = fieldsOf(t).startOfDay().addDays(days);
  day.hour = hour;
  day.minute = minute;
  return instantOf(day);
}

int weekdayOf(LocalTime t) { return fieldsOf(t).weekday(); }

ServiceClock::ServiceClock(std::optional<LocalTime> start)
    : start_(start), startedAt_(std::time(nullptr)) {}

LocalTime ServiceClock::now() const {
  if (!start_) return std::time(nullptr);
  return *start_ + (std::time(nullptr) - startedAt_);
}

}  // namespace quorvia::service
