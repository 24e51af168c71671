#pragma once
// A property-list value: null, bool, integer, real, string, data, date, array, dictionary.
// Value semantics (copies are deep as far as the caller can tell); conversions are lenient
// the way the application expects: numbers and strings answer intValue, floatValue, boolValue.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Bytes = std::vector<uint8_t>;

    Value();                          // null
    Value(std::nullptr_t);
    Value(bool b);
    Value(int i);
    Value(unsigned int i);
    Value(long i);
    Value(long long i);
    Value(unsigned long i);
    Value(unsigned long long i);
    Value(float f);
    Value(double d);
    Value(const char* s);
    Value(std::string s);
    Value(Bytes data);
    Value(Array a);
    Value(Dictionary d);
    Value(std::initializer_list<std::pair<const std::string, Value>> dict);

    // A date, in seconds since 1970-01-01 00:00:00 UTC.
    static Value date(double secondsSince1970);
    static Value array() { return Value(Array{}); }
    static Value dictionary() { return Value(Dictionary{}); }

    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    Type type() const { return mType; }
    bool isNull() const { return mType == Type::Null; }
    bool isBool() const { return mType == Type::Bool; }
    bool isInteger() const { return mType == Type::Integer; }
    bool isReal() const { return mType == Type::Real; }
    bool isNumber() const { return mType == Type::Bool || mType == Type::Integer || mType == Type::Real; }
    bool isString() const { return mType == Type::String; }
    bool isData() const { return mType == Type::Data; }
    bool isDate() const { return mType == Type::Date; }
    bool isArray() const { return mType == Type::Array; }
    bool isDictionary() const { return mType == Type::Dictionary; }

    // Lenient conversions: numbers and numeric strings convert ("12.7" -> 12 / 12.7f);
    // anything else gives 0 / false / "". boolValue of a string is true when it starts
    // with Y, y, T, t or a digit 1-9 after optional sign, spaces and zeros.
    int intValue() const;
    long long longLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    std::string stringValue() const;   // strings as is; numbers formatted in the C locale
    const Bytes& dataValue() const;    // empty for non-data
    double dateValue() const;          // seconds since 1970; 0 for non-dates

    // Arrays
    size_t count() const;              // elements of an array or entries of a dictionary
    const Value& operator[](size_t i) const;   // null Value when out of range
    const Value& operator[](int i) const { return (*this)[i < 0 ? (size_t)-1 : (size_t)i]; }  // v[0] is not ambiguous
    Value& at(size_t i);                        // undefined when out of range
    void append(Value v);
    void insert(size_t index, Value v);
    void removeAt(size_t index);
    const Array& arrayValue() const;   // empty for non-arrays
    Array& mutableArray();             // turns a non-array into an empty array

    // Dictionaries
    const Value& operator[](const std::string& key) const;  // null Value when missing
    const Value& operator[](const char* key) const { return (*this)[std::string(key)]; }
    bool hasKey(const std::string& key) const;
    void set(const std::string& key, Value v);     // turns a non-dictionary into a dictionary
    void remove(const std::string& key);
    const Dictionary& dictionaryValue() const;     // empty for non-dictionaries
    Dictionary& mutableDictionary();               // turns a non-dictionary into an empty one
    std::vector<std::string> keys() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A short human-readable form for logs and test failures.
    std::string description() const;

private:
    Type mType = Type::Null;
    bool mBool = false;
    long long mInt = 0;
    double mReal = 0;
    std::shared_ptr<void> mBox;  // string, data, array or dictionary storage (copied on write)
    void detach();
};

// printf-style formatting in the C locale, for "%.1f"-style readouts and messages.
std::string stringWithFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
