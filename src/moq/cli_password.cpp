/*
 * Wipes strings that held a password and gets a password through ConsoleIo, with a prompt on a
 * terminal or one input line otherwise. Each answer that is refused is wiped before the result
 * comes back.
 */
#include "moq/cli_password.h"

#include "crypt/key_derivation.h"
#include "support/memory.h"

void WipeString(std::string& text) {
  if (!text.empty()) MemWipe(text.data(), text.size());
  text.clear();
}

PasswordResult ObtainPassword(ConsoleIo& console, bool confirm, std::string& password) {
  WipeString(password);
  password.reserve(PasswordAnswerRoom);
  PasswordResult result = PasswordResult::Given;
  if (!console.CanAsk()) {
    // Without a terminal at most PasswordReadLimit bytes are read, and a failed read counts as
    // nothing given.
    if (!console.ReadInputLine(password, PasswordReadLimit)) password.clear();
  } else {
    console.Write(true, "Enter password: ");
    // The second entry is asked for only when confirming and the first entry was not empty.
    if (console.ReadLine(password, false) && confirm && !password.empty()) {
      std::string again;
      again.reserve(PasswordAnswerRoom);
      console.Write(true, "Reenter password: ");
      if (!console.ReadLine(again, false) || again != password) result = PasswordResult::Mismatch;
      WipeString(again);
    }
  }
  // A mismatch already recorded takes precedence over the emptiness and length checks.
  if (result == PasswordResult::Given && password.empty()) result = PasswordResult::Cancelled;
  if (result == PasswordResult::Given && password.size() > MaxPasswordLength) result = PasswordResult::TooLong;
  if (result != PasswordResult::Given) WipeString(password);
  return result;
}
