#pragma once

#include <QString>

namespace k5t {

struct StartupOptions;

// Which base the program works on: --db when given, else the one last chosen in «База
// карточек…», else the card file in the working folder, as always.
[[nodiscard]] QString startupBase(const StartupOptions& options);
[[nodiscard]] QString rememberedBase();
void rememberBase(const QString& base);

class CardBase;
class DialogRunner;

// On a base whose server wants a password libpq did not find, asks for it until the login
// succeeds or the installer gives up (the window then says the server cannot be used).
void logInToCardBase(CardBase& base, DialogRunner& dialogs);

}  // namespace k5t
