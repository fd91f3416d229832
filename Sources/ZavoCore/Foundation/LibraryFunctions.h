#pragma once

#include <QLibrary>
#include <QString>
#include <optional>
#include <type_traits>

namespace zavo {

// Opens a shared library when first asked for rather than with the program, and fills `Api` with its
// functions: `bind(api, symbol)` calls `symbol(api.member, "name")` for each. None when the library or
// any of the functions is missing. The library stays loaded for the life of the program, since its
// functions are called from any thread.
template <class Api, class Bind>
std::optional<Api> loadLibraryFunctions(const QString& name, int majorVersion, Bind&& bind) {
    QLibrary library(name, majorVersion);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return std::nullopt;
    Api api;
    bool complete = true;
    auto symbol = [&](auto& function, const char* symbolName) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(symbolName));
        complete = complete && function != nullptr;
    };
    bind(api, symbol);
    if (!complete)
        return std::nullopt;
    return api;
}

} // namespace zavo
