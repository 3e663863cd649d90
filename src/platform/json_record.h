#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Records are plain structs stored as JSON objects by field name, in declaration order; a key
// that is absent reads as the field's default. Declare a record's fields once, inside the struct:
//
//     struct PlayerDetail {
//         std::string id;
//         double chips = 0;
//         FH_RECORD(PlayerDetail, id, chips)
//     };
// (Written for any JSON type, so that ordered_json keeps the declaration order.)
#define FH_RECORD(Type, ...)                                                                    \
    template <class BasicJsonType>                                                              \
    friend void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                \
    }                                                                                           \
    template <class BasicJsonType>                                                              \
    friend void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {        \
        const Type nlohmann_json_default_obj{};                                                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__)) \
    }

namespace fh {

template <class T>
std::string ToJsonText(const T& record) {
    nlohmann::ordered_json j = record;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Nullopt (with the reason in `error`) when the text is not JSON or a field has the wrong type.
template <class T>
std::optional<T> FromJsonText(const std::string& text, std::string* error = nullptr) {
    try {
        auto j = nlohmann::ordered_json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        return j.template get<T>();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace fh
