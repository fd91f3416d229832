/*
 * Compares and reads a value held in a variant. Exact reads give the content only when the variant
 * holds that very type. Lenient reads switch on type() and then dereference the matching exact
 * read, which is sure to be present in that case. type() is the variant's index cast to Type, so
 * the variant's alternatives and the enumerators must stay in the same order.
 */
#include "Foundation/DefaultsValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zavo {

namespace {

template <class T, class V> std::optional<T> exact(const V& value) {
    if (const auto* held = std::get_if<T>(&value))
        return *held;
    return std::nullopt;
}

// Leading numeric text, as preference readers have always taken it: "12abc" is 12, "abc" is 0. Read
// without the user's locale (the application sets it), so that "1.5" is 1.5 under a decimal comma too.
double leadingNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toUtf8();
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // from_chars accepts no leading plus, so it is skipped: "+5" reads as 5. In "+-5" the plus
    // stays, and the text reads as 0 instead of -5.
    if (end - begin >= 2 && begin[0] == '+' && begin[1] != '-')
        ++begin;
    double value = 0;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    // from_chars accepts "inf" and "nan", so the result is tested too; these and out-of-range text
    // such as "1e999" give 0.
    return read.ec != std::errc() || !std::isfinite(value) ? 0 : value;
}

std::int64_t truncated(double value) {
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the range of int64 (about 9.22e18) is undefined, hence the clamp
    // just inside it. The cast then cuts towards zero: -2.7 gives -2.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

} // namespace

bool DefaultsValue::operator==(const DefaultsValue& other) const {
    // Integer 1 and real 1.0 are therefore different values. Equal indexes also guarantee that the
    // get_if calls on `other` below are not null.
    if (value_.index() != other.value_.index())
        return false;
    // Lists and dictionaries are compared by content; the variant's own comparison would compare
    // the pointers, and equal lists built separately would differ.
    if (const auto* array = std::get_if<std::shared_ptr<const Array>>(&value_))
        return **array == **std::get_if<std::shared_ptr<const Array>>(&other.value_);
    if (const auto* dictionary = std::get_if<std::shared_ptr<const Dictionary>>(&value_))
        return **dictionary == **std::get_if<std::shared_ptr<const Dictionary>>(&other.value_);
    if (const auto* real = std::get_if<double>(&value_)) {
        const double theirs = *std::get_if<double>(&other.value_);
        // NaN is unequal to itself, so without the second test a value holding NaN would differ
        // from its own copy.
        return *real == theirs || (std::isnan(*real) && std::isnan(theirs));
    }
    return value_ == other.value_;
}

std::optional<bool> DefaultsValue::boolean() const {
    return exact<bool>(value_);
}
std::optional<std::int64_t> DefaultsValue::integer() const {
    return exact<std::int64_t>(value_);
}
std::optional<double> DefaultsValue::real() const {
    return exact<double>(value_);
}
std::optional<QString> DefaultsValue::string() const {
    return exact<QString>(value_);
}
std::optional<QByteArray> DefaultsValue::data() const {
    return exact<QByteArray>(value_);
}
std::optional<Date> DefaultsValue::date() const {
    return exact<Date>(value_);
}

// The pointer leads into the shared contents and is valid only while some copy of the value still
// holds them.
const DefaultsValue::Array* DefaultsValue::array() const {
    const auto* held = std::get_if<std::shared_ptr<const Array>>(&value_);
    return held ? held->get() : nullptr;
}

const DefaultsValue::Dictionary* DefaultsValue::dictionary() const {
    const auto* held = std::get_if<std::shared_ptr<const Dictionary>>(&value_);
    return held ? held->get() : nullptr;
}

bool DefaultsValue::toBool() const {
    switch (type()) {
    case Type::boolean:
        return *boolean();
    case Type::integer:
        return *integer() != 0;
    case Type::real:
        return *real() != 0;
    case Type::string: {
        const QString text = string()->trimmed();
        if (text.isEmpty())
            return false;
        const QChar first = text.front();
        // Only the first character counts: "yes" and "10" are true, while "01" and "-1" are false
        // although toInteger reads them as 1 and -1.
        return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
    }
    default:
        return false;
    }
}

std::int64_t DefaultsValue::toInteger() const {
    switch (type()) {
    case Type::boolean:
        return *boolean() ? 1 : 0;
    case Type::integer:
        return *integer();
    case Type::real:
        return truncated(*real());
    case Type::string: {
        bool ok = false;
        // Whole numbers are parsed as integers first, because a double is exact only up to 2^53:
        // "9007199254740993" keeps its last digit. "12abc" fails here and becomes 12 through
        // leadingNumber.
        const std::int64_t whole = string()->trimmed().toLongLong(&ok);
        return ok ? whole : truncated(leadingNumber(*string()));
    }
    default:
        return 0;
    }
}

double DefaultsValue::toDouble() const {
    switch (type()) {
    case Type::boolean:
        return *boolean() ? 1 : 0;
    case Type::integer:
        return static_cast<double>(*integer());
    case Type::real:
        return *real();
    case Type::string:
        return leadingNumber(*string());
    default:
        return 0;
    }
}

std::optional<QString> DefaultsValue::toString() const {
    switch (type()) {
    case Type::string:
        return string();
    case Type::integer:
        return QString::number(*integer());
    case Type::real:
        // 17 significant digits are enough to read the same double back; 0.1 is written as
        // 0.10000000000000001.
        return QString::number(*real(), 'g', 17);
    case Type::boolean:
        return QString::number(*boolean() ? 1 : 0);
    default:
        return std::nullopt;
    }
}

} // namespace zavo
