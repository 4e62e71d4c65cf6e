// Date-time texts exchanged with the app, and the service's clock.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace quorvia::service {

// An instant in whole seconds since 1970-01-01 UTC; its local fields come from rt::LocalDateTime.
using LocalTime = std::time_t;

// "YYYY-MM-DD HH:MM:SS" in local wall-clock time: the form of DateDate and LastUpdateTime.
std::string formatDateText(LocalTime t);

// Reads the forms the app sends or a fixture carries (rt::LocalDateTime reads them):
//   "YYYY-MM-DD HH:MM:SS" (also with a "T" between date and time, seconds or the time optional),
//   "Tue Dec 23 2025 3:04:05 PM" (the app's locale form; weekday not checked, hour with or
//   without a leading zero).
// Surrounding white space is ignored. Dates and times that do not exist give nothing.
std::optional<LocalTime> parseDateText(const std::string& text);

// The app's locale form, "Tue Dec 23 2025 3:04:05 PM", as its known-lessons list carries it.
std::string formatLocaleText(LocalTime t);

// The local calendar day of t, plus days (calendar days, not 24-hour steps), at hour:minute.
LocalTime localDayAt(LocalTime t, int days, int hour, int minute);

// Day of the week of t's local date, 0 = Sunday.
int weekdayOf(LocalTime t);

// The service's notion of "now": the system clock, or a fixed start that then runs on.
class ServiceClock {
 public:
  ServiceClock() = default;
  explicit ServiceClock(std::optional<LocalTime> start);
  LocalTime now() const;

 private:
  std::optional<LocalTime> start_;
  std::time_t startedAt_ = 0;
};

}  // namespace quorvia::service
