#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvonline {

// Typed reading of a request's JSON without exceptions: each getter checks
// presence, type and range, and the first failure is kept with the path of
// the field it concerns ("ports[1].port"), for a 400 that names it.
class JsonFields {
public:
    // Parses a whole body (an object is required).
    static JsonFields Parse(const std::string& body);
    // A view of a nested object, its failures reported into the parent.
    JsonFields(const nlohmann::json* object, std::string path, JsonFields* parent);
    JsonFields() = default;

    bool Ok() const { return Root().m_failed == false; }
    const std::string& FailedField() const { return Root().m_field; }
    const std::string& FailedMessage() const { return Root().m_message; }

    bool Has(const char* name) const;
    bool IsNull(const char* name) const;
    // Integers within [min, max]; a missing optional one leaves out as is.
    bool UInt(const char* name, std::uint64_t& out, std::uint64_t min, std::uint64_t max, bool required = true);
    bool Int(const char* name, std::int64_t& out, std::int64_t min, std::int64_t max, bool required = true);
    bool Bool(const char* name, bool& out, bool required = true);
    // Text of at most maxChars characters (UTF-8, counted in code points).
    bool Text(const char* name, std::string& out, std::size_t maxChars, bool required = true);
    // Hex text of exactly `bytes` bytes.
    bool Hex(const char* name, std::vector<std::uint8_t>& out, std::size_t bytes, bool required = true);
    // An array of [minCount, maxCount] objects, each as a view.
    bool Objects(const char* name, std::vector<JsonFields>& out, std::size_t minCount, std::size_t maxCount,
                 bool required = true);
    // An array of [minCount, maxCount] integers within [min, max].
    bool UInts(const char* name, std::vector<std::uint64_t>& out, std::size_t minCount, std::size_t maxCount,
               std::uint64_t min, std::uint64_t max, bool required = true);
    // A view of a nested object.
    bool Object(const char* name, JsonFields& out, bool required = true);

    // Records a failure found by the caller (a rule across fields).
    bool Fail(const std::string& field, const std::string& message);
    std::string PathOf(const char* name) const;

private:
    const JsonFields& Root() const { return m_parent ? m_parent->Root() : *this; }
    JsonFields& Root() { return m_parent ? m_parent->Root() : *this; }
    const nlohmann::json* Member(const char* name, bool required);

    std::shared_ptr<nlohmann::json> m_document;  // the parsed body (root only)
    const nlohmann::json* m_object = nullptr;    // the object read
    std::string m_path;                          // "" at the root
    JsonFields* m_parent = nullptr;
    bool m_failed = false;
    std::string m_field;
    std::string m_message;
};

// Counts the characters (code points) of UTF-8 text; -1 when not UTF-8.
long Utf8Length(const std::string& text);

} // namespace qvonline
