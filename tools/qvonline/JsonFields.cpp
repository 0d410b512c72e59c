/*
 * Reads typed, range-checked fields out of a JSON request body and remembers the first thing wrong
 * with it. Parse makes the root, which owns the document and holds the failure; Object and Objects
 * make children that point into that document and back to their parent. A child therefore needs
 * its parent to stay alive and in place. The readers find their value through Member and write a
 * scalar result only after its checks have passed.
 */
#include "tools/qvonline/JsonFields.h"

#include "tools/qvonline/Secrets.h"

namespace qvonline {

// Counts code points, not bytes, and gives -1 when a sequence is malformed. The bytes C3 A9 count
// as one character: C3 >> 5 is 6, so one more byte follows, and A9 >> 6 is 2, as a continuation
// byte must be.
long Utf8Length(const std::string& text)
{
    long count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the number of bytes that follow; 9 marks a byte that
        // cannot start a character.
        const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // The bytes left include the lead byte, so extra must be smaller than that, or the loop
        // below would read past the end.
        if (extra == 9 || extra >= text.size() - i)
            return -1;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return -1;
        i += extra + 1;
    }
    return count;
}

JsonFields JsonFields::Parse(const std::string& body)
{
    JsonFields root;
    // The document sits on the heap behind a shared pointer, so m_object stays valid when root is
    // returned by value. Bad JSON gives a discarded value, not an exception.
    root.m_document = std::make_shared<nlohmann::json>(nlohmann::json::parse(body, nullptr, false));
    if (root.m_document->is_discarded())
        root.Fail("body", "the body is not well-formed JSON");
    else if (!root.m_document->is_object())
        root.Fail("body", "the body must be a JSON object");
    else
        root.m_object = root.m_document.get();
    return root;
}

JsonFields::JsonFields(const nlohmann::json* object, std::string path, JsonFields* parent)
    : m_object(object), m_path(std::move(path)), m_parent(parent)
{
}

// Only the first failure is kept, at the root, whichever child found it. It returns false so that
// a reader can report and leave in one statement.
bool JsonFields::Fail(const std::string& field, const std::string& message)
{
    JsonFields& root = Root();
    if (!root.m_failed) {
        root.m_failed = true;
        root.m_field = field;
        root.m_message = message;
    }
    return false;
}

std::string JsonFields::PathOf(const char* name) const
{
    return m_path.empty() ? std::string(name) : m_path + "." + name;
}

// True for an explicit null as well, which Member treats as absent; IsNull tells the two apart.
bool JsonFields::Has(const char* name) const
{
    return m_object && m_object->contains(name);
}

bool JsonFields::IsNull(const char* name) const
{
    return m_object && m_object->contains(name) && (*m_object)[name].is_null();
}

const nlohmann::json* JsonFields::Member(const char* name, bool required)
{
    // Without an object, as after a failed parse, no new failure is recorded.
    if (!m_object)
        return nullptr;
    auto found = m_object->find(name);
    if (found == m_object->end() || found->is_null()) {
        if (required)
            Fail(PathOf(name), PathOf(name) + " is required");
        return nullptr;
    }
    return &*found;
}

bool JsonFields::UInt(const char* name, std::uint64_t& out, std::uint64_t min, std::uint64_t max, bool required)
{
    const nlohmann::json* v = Member(name, required);
    // An absent optional field leaves out untouched, so the caller's default stands. Bool, Int,
    // Text, Hex and Object do the same.
    if (!v)
        return !required && Ok();
    // Negative numbers are refused before the conversion, where -1 would turn into
    // 18446744073709551615. A number written as 5.0 is a float to the parser and is refused too.
    if (!v->is_number_integer() || (v->is_number_integer() && !v->is_number_unsigned() && v->get<std::int64_t>() < 0))
        return Fail(PathOf(name), PathOf(name) + " must be a whole number from " + std::to_string(min) + " to " +
                                      std::to_string(max));
    const auto value = v->get<std::uint64_t>();
    if (value < min || value > max)
        return Fail(PathOf(name), PathOf(name) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    out = value;
    return Ok();
}

bool JsonFields::Int(const char* name, std::int64_t& out, std::int64_t min, std::int64_t max, bool required)
{
    const nlohmann::json* v = Member(name, required);
    if (!v)
        return !required && Ok();
    // A value above INT64_MAX is held as unsigned and would wrap to a negative number in the
    // conversion below.
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX))
        return Fail(PathOf(name), PathOf(name) + " must be a whole number");
    const auto value = v->get<std::int64_t>();
    if (value < min || value > max)
        return Fail(PathOf(name), PathOf(name) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    out = value;
    return Ok();
}

bool JsonFields::Bool(const char* name, bool& out, bool required)
{
    const nlohmann::json* v = Member(name, required);
    if (!v)
        return !required && Ok();
    if (!v->is_boolean())
        return Fail(PathOf(name), PathOf(name) + " must be true or false");
    out = v->get<bool>();
    return Ok();
}

bool JsonFields::Text(const char* name, std::string& out, std::size_t maxChars, bool required)
{
    const nlohmann::json* v = Member(name, required);
    if (!v)
        return !required && Ok();
    if (!v->is_string())
        return Fail(PathOf(name), PathOf(name) + " must be text");
    const auto& text = v->get_ref<const std::string&>();
    // The limit is in characters: five two-byte letters are 10 bytes but pass a maxChars of 5.
    const long length = Utf8Length(text);
    if (length < 0 || static_cast<std::size_t>(length) > maxChars)
        return Fail(PathOf(name), PathOf(name) + " must be at most " + std::to_string(maxChars) + " characters");
    out = text;
    return Ok();
}

bool JsonFields::Hex(const char* name, std::vector<std::uint8_t>& out, std::size_t bytes, bool required)
{
    const nlohmann::json* v = Member(name, required);
    if (!v)
        return !required && Ok();
    // The message counts digits, two per byte: 8 bytes ask for 16.
    if (!v->is_string() || !Secrets::FromHex(v->get_ref<const std::string&>(), bytes, out))
        return Fail(PathOf(name), PathOf(name) + " must be " + std::to_string(bytes * 2) + " hex digits");
    return Ok();
}

bool JsonFields::Objects(const char* name, std::vector<JsonFields>& out, std::size_t minCount, std::size_t maxCount,
                         bool required)
{
    const nlohmann::json* v = Member(name, required);
    // Cleared before the absence check, so a missing optional list comes out empty and does not
    // keep old entries. UInts does the same.
    out.clear();
    if (!v)
        return !required && Ok();
    if (!v->is_array() || v->size() < minCount || v->size() > maxCount)
        return Fail(PathOf(name), PathOf(name) + " must be a list of " + std::to_string(minCount) + " to " +
                                      std::to_string(maxCount) + " entries");
    for (std::size_t i = 0; i < v->size(); ++i) {
        const std::string path = PathOf(name) + "[" + std::to_string(i) + "]";
        if (!(*v)[i].is_object())
            return Fail(path, path + " must be an object");
        // The path carries the index from 0, so a bad "port" in the second entry of "users" is
        // reported as users[1].port.
        out.emplace_back(&(*v)[i], path, this);
    }
    return Ok();
}

bool JsonFields::UInts(const char* name, std::vector<std::uint64_t>& out, std::size_t minCount, std::size_t maxCount,
                       std::uint64_t min, std::uint64_t max, bool required)
{
    const nlohmann::json* v = Member(name, required);
    out.clear();
    if (!v)
        return !required && Ok();
    if (!v->is_array() || v->size() < minCount || v->size() > maxCount)
        return Fail(PathOf(name), PathOf(name) + " must be a list of " + std::to_string(minCount) + " to " +
                                      std::to_string(maxCount) + " numbers");
    for (std::size_t i = 0; i < v->size(); ++i) {
        const auto& item = (*v)[i];
        const std::string path = PathOf(name) + "[" + std::to_string(i) + "]";
        // Negative numbers, fractions and text all fail the unsigned test, so get is reached only
        // for a value that fits. Entries before a bad one remain in out.
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() < min || item.get<std::uint64_t>() > max)
            return Fail(path, path + " must be from " + std::to_string(min) + " to " + std::to_string(max));
        out.push_back(item.get<std::uint64_t>());
    }
    return Ok();
}

bool JsonFields::Object(const char* name, JsonFields& out, bool required)
{
    const nlohmann::json* v = Member(name, required);
    if (!v)
        return !required && Ok();
    if (!v->is_object())
        return Fail(PathOf(name), PathOf(name) + " must be an object");
    // The child gets this object as its parent, so its failures reach the same root.
    out = JsonFields(v, PathOf(name), this);
    return Ok();
}

} // namespace qvonline
