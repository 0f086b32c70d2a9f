// Typed passwords never outlive the command that applies them: what the host
// keeps of a command text (its per-instance logs) holds the password hidden,
// and the buffers that held it are wiped before they are released.
#pragma once
#include <string>

namespace bbs::script {

// What stands in a kept command text where a password was.
constexpr const char* kHiddenPassword = "(hidden)";

// Overwrites every password value of a command text in place, then replaces
// it with kHiddenPassword: Password="x" and "Password=x" both.
void hidePasswords(std::string& text);

// Zeroes the text's characters and empties it.
void wipe(std::string& text);

}  // namespace bbs::script
