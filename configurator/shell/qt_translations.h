// Qt's own texts (file dialogs, context menus, message box buttons) in the user's language,
// from the translations Debian installs with qt6-translations-l10n.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace quillon {

// Installs Qt's translation for the locale into the application, from the folder (Qt's own
// translations folder by default), and returns it; none when the folder holds none for the
// locale, and Qt's texts then stay English. The application owns the translator.
QTranslator* InstallQtTranslations(QCoreApplication& application,
                                   const QLocale& locale = QLocale::system(),
                                   const QString& folder = {});

}  // namespace quillon
