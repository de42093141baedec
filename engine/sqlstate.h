// The SQLSTATEs the program itself raises or looks for, by the standard's
// names. Every engine reports its failures with these five characters, which
// EDBEngineError::SqlStateCode packs into the failure's code.
#pragma once

namespace sqlstate {

inline constexpr char kParameterCountMismatch[] = "07002";    // dynamic SQL: COUNT field incorrect
inline constexpr char kUnableToConnect[] = "08001";
inline constexpr char kConnectionDoesNotExist[] = "08003";
inline constexpr char kConnectionFailure[] = "08006";
inline constexpr char kFeatureNotSupported[] = "0A000";
inline constexpr char kUntranslatableCharacter[] = "22021";
inline constexpr char kInFailedTransaction[] = "25P02";
inline constexpr char kSyntaxError[] = "42601";
inline constexpr char kInvalidCursorDefinition[] = "42P11";
inline constexpr char kQueryCanceled[] = "57014";
inline constexpr char kInternalError[] = "XX000";

}  // namespace sqlstate
