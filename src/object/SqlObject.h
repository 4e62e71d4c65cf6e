#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/app/Clock.h"

namespace quorvia {

// One value bound to a placeholder or read from a column: NULL, an integer, a
// real number, text or bytes. Flags are bound as 1 and 0.
class SqlValue {
 public:
  using Blob = std::vector<uint8_t>;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(std::nullopt_t) {}
  template <std::integral T>
  SqlValue(T number) : value_(static_cast<int64_t>(number)) {}
  SqlValue(double number) : value_(number) {}
  SqlValue(std::string text) : value_(std::move(text)) {}
  SqlValue(const char* text) : value_(std::string(text ? text : "")) {}
  SqlValue(Blob bytes) : value_(std::move(bytes)) {}
  template <class T>
  SqlValue(const std::optional<T>& value) {
    if (value) *this = SqlValue(*value);
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool isInteger() const { return std::holds_alternative<int64_t>(value_); }
  bool isReal() const { return std::holds_alternative<double>(value_); }
  bool isText() const { return std::holds_alternative<std::string>(value_); }
  bool isBlob() const { return std::holds_alternative<Blob>(value_); }

  // Numbers as numbers (reals cut off), text parsed as a number, otherwise `fallback`.
  int64_t toInt(int64_t fallback = 0) const;
  double toNumber(double fallback = 0) const;
  // Text as it is, numbers in decimal, NULL as "".
  std::string toText() const;
  // Non-zero numbers are true.
  bool toBool() const { return toInt() != 0; }
  // A Date column as a local date-time: a Julian day number gives the wall-clock
  // time it encodes, a text "YYYY-MM-DD HH:MM:SS" that local time; otherwise unset.
  std::optional<rt::LocalDateTime> toDate() const;

  const std::variant<std::monostate, int64_t, double, std::string, Blob>& value() const {
    return value_;
  }
  bool operator==(const SqlValue&) const = default;

 private:
  std::variant<std::monostate, int64_t, double, std::string, Blob> value_;
};

// One row of a result, keyed by column name, columns in statement order.
class SqlRow {
 public:
  std::vector<std::pair<std::string, SqlValue>> columns;

  bool has(std::string_view column) const;
  // The column's value; NULL when the row has no such column.
  const SqlValue& operator[](std::string_view column) const;
  SqlValue* find(std::string_view column);

  int64_t getInt(std::string_view column, int64_t fallback = 0) const {
    return (*this)[column].toInt(fallback);
  }
  double getNumber(std::string_view column) const { return (*this)[column].toNumber(); }
  std::string getText(std::string_view column) const { return (*this)[column].toText(); }
  bool getBool(std::string_view column) const { return (*this)[column].toBool(); }
  std::optional<rt::LocalDateTime> getDate(std::string_view column) const {
    return (*this)[column].toDate();
  }
  bool isNull(std::string_view column) const { return (*this)[column].isNull(); }
};

// What a statement returned: its rows in the order the statement yields them
// (none for statements that return none).
struct SqlResult {
  std::vector<SqlRow> data;
  // Rows changed by an insert, update or delete.
  int64_t rowsAffected = 0;
  int64_t lastInsertRowId = 0;
};

using ResultFunction = std::function<void(const SqlResult&)>;
using CancelFunction = std::function<void()>;

// One statement to run: its text with a "?" placeholder for each value, the
// values in placeholder order, and its callbacks. resultFunction runs after
// the statement succeeded, cancelFunction after it (or resultFunction) failed.
struct SqlObject {
  SqlObject() = default;
  SqlObject(std::string sql_, std::vector<SqlValue> parameters_ = {},
            ResultFunction resultFunction_ = {}, CancelFunction cancelFunction_ = {})
      : sql(std::move(sql_)),
        parameters(std::move(parameters_)),
        resultFunction(std::move(resultFunction_)),
        cancelFunction(std::move(cancelFunction_)) {}

  std::string sql;
  std::vector<SqlValue> parameters;
  ResultFunction resultFunction;
  CancelFunction cancelFunction;
};

// Local wall-clock fields as "YYYY-MM-DD HH:MM:SS", the text that SQLite's date
// functions read; unset gives unset.
std::optional<std::string> sqlDateText(const std::optional<rt::LocalDateTime>& date);

}  // namespace quorvia
