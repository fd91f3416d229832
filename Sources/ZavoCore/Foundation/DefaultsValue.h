#pragma once

#include "Foundation/Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zavo {

// One value kept in the user defaults. The types stay apart: a number is never read back as text, data
// never as a string, and a list may mix numbers, strings and Booleans. Copies share their contents.
class DefaultsValue {
public:
    enum class Type { boolean, integer, real, string, data, date, array, dictionary };
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<QString, DefaultsValue>;

    DefaultsValue(bool value) : value_(value) {}
    DefaultsValue(int value) : value_(std::int64_t{value}) {}
    DefaultsValue(long value) : value_(std::int64_t{value}) {}
    DefaultsValue(long long value) : value_(std::int64_t{value}) {}
    DefaultsValue(double value) : value_(value) {}
    DefaultsValue(QString value) : value_(std::move(value)) {}
    DefaultsValue(const char* value) : value_(QString::fromUtf8(value)) {}
    DefaultsValue(QByteArray value) : value_(std::move(value)) {}
    DefaultsValue(Date value) : value_(value) {}
    DefaultsValue(Array value) : value_(std::make_shared<const Array>(std::move(value))) {}
    DefaultsValue(Dictionary value) : value_(std::make_shared<const Dictionary>(std::move(value))) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool operator==(const DefaultsValue& other) const;

    // Exact reads: none unless the value has that type.
    std::optional<bool> boolean() const;
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;
    std::optional<QString> string() const;
    std::optional<QByteArray> data() const;
    std::optional<Date> date() const;
    const Array* array() const;
    const Dictionary* dictionary() const;

    // Lenient reads, as preference readers expect: a Boolean from a number or from text beginning with
    // Y, T or a digit 1 to 9; numbers from Booleans, other numbers and numeric text; text from numbers.
    // A value of another type gives false, 0 or none.
    bool toBool() const;
    std::int64_t toInteger() const;
    double toDouble() const;
    std::optional<QString> toString() const;

private:
    std::variant<bool, std::int64_t, double, QString, QByteArray, Date, std::shared_ptr<const Array>,
                 std::shared_ptr<const Dictionary>>
        value_;
};

} // namespace zavo
