/*
 * Converts between instants in seconds and local calendar fields by way of rt::LocalDateTime, and
 * keeps the service clock.
 */
#include "service/DateText.h"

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

}  // namespace

std::string formatDateText(LocalTime t) { return fieldsOf(t).toDatabaseText(); }

std::string formatLocaleText(LocalTime t) { return fieldsOf(t).toSignInText(); }

std::optional<LocalTime> parseDateText(const std::string& text) {
  auto fields = LocalDateTime::fromAnyText(text);
  if (!fields) return std::nullopt;
  return instantOf(*fields);
}

// Hour and minute are set on the shifted calendar day, not added as seconds, so a 23- or 25-hour
// day still gives the asked wall-clock time.
LocalTime localDayAt(LocalTime t, int days, int hour, int minute) {
  LocalDateTime day = fieldsOf(t).startOfDay().addDays(days);
  day.hour = hour;
  day.minute = minute;
  return instantOf(day);
}

int weekdayOf(LocalTime t) { return fieldsOf(t).weekday(); }

ServiceClock::ServiceClock(std::optional<LocalTime> start)
    : start_(start), startedAt_(std::time(nullptr)) {}

// With a fixed start, elapsed system time is added: start 1000, built at 5000, read at 5030 gives
// 1030.
LocalTime ServiceClock::now() const {
  if (!start_) return std::time(nullptr);
  return *start_ + (std::time(nullptr) - startedAt_);
}

}  // namespace quorvia::service
