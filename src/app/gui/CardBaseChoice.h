#pragma once

#include <QString>

#include <optional>

namespace k5t {

class CardDatabase;
struct StartupOptions;

// Which base the program works on: --db when given, else the one last chosen in «База
// карточек…», else the card file in the working folder, as always.
[[nodiscard]] QString startupBase(const StartupOptions& options);
[[nodiscard]] QString rememberedBase();
void rememberBase(const QString& base);

// Points `database` at `base`, a card file or a postgresql:// address; for a server base the
// records beside it (journal, checks) go in a file of the program's own data folder named after
// the server. The reason when the address cannot be used; never quotes it (it may hold a
// password typed by mistake).
[[nodiscard]] std::optional<QString> openCardBase(CardDatabase& database, const QString& base);

class DialogRunner;

// On a server base whose server wants a password libpq did not find, asks for it until the
// login succeeds or the installer gives up (the window then says the server cannot be used).
void logInToServerBase(CardDatabase& database, DialogRunner& dialogs);

}  // namespace k5t
