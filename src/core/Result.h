#pragma once

// Success-or-failure value for operations that a caller awaits instead of catching: errors are
// values in this program, never exceptions.

#include <cassert>
#include <utility>
#include <variant>

namespace tidewick {

template <typename T, typename E>
class Result
{
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const
    {
        assert(ok());
        return std::get<0>(m_value);
    }
    T& value()
    {
        assert(ok());
        return std::get<0>(m_value);
    }
    const E& error() const
    {
        assert(!ok());
        return std::get<1>(m_value);
    }

    bool operator==(const Result&) const = default;

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> i, V&& v)
        : m_value(i, std::forward<V>(v))
    { }

    std::variant<T, E> m_value;
};

} // namespace tidewick
