#include "forms/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "base/text.h"
#include "forms/units.h"

namespace forms {
namespace {

// Qt's catalogue for the standard buttons and dialogs, as Debian installs it.
constexpr auto kQtCatalogue = "qtbase";
constexpr auto kChinese = "zh_CN";

void InstallQtChineseTexts() {
    static QTranslator translator;
    if (!translator.isEmpty()) return;
    const QLocale chinese(base::Text(kChinese));
    // Without the catalogue the buttons stay in English; nothing else depends on it.
    if (translator.load(chinese, base::Text(kQtCatalogue), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

}  // namespace

void InstallProgramLook() {
    InstallFontSubstitutions();
    QApplication::setFont(LayoutFont(kDefaultFamily, kDefaultPointSize));
    InstallQtChineseTexts();
}

}  // namespace forms
