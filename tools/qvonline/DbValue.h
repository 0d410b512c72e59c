#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvonline {

// One value bound to, or read from, a statement: null, a 64-bit integer,
// text, or bytes. Both databases store exactly these four kinds.
struct DbValue {
    enum class Kind { Null, Integer, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    std::string text;
    std::vector<std::uint8_t> blob;

    static DbValue Null() { return {}; }
    static DbValue Int(std::int64_t v) { DbValue d; d.kind = Kind::Integer; d.integer = v; return d; }
    static DbValue Text(std::string v) { DbValue d; d.kind = Kind::Text; d.text = std::move(v); return d; }
    static DbValue Blob(std::vector<std::uint8_t> v) { DbValue d; d.kind = Kind::Blob; d.blob = std::move(v); return d; }

    bool IsNull() const { return kind == Kind::Null; }
    std::int64_t AsInt() const { return kind == Kind::Integer ? integer : 0; }
    std::uint64_t AsId() const { return static_cast<std::uint64_t>(AsInt()); }
};

using DbRow = std::vector<DbValue>;
using DbRows = std::vector<DbRow>;

} // namespace qvonline
