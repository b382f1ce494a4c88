#pragma once

#include <QLocale>

#include <clocale>
#include <string>

namespace testing_support {

/// While it lives, the program runs as on a desktop in `language`: Qt's default locale and, when
/// this machine has it installed, the C library's process locale (which Qt sets from the
/// desktop at start). `hasProcessLocale()` says whether the second took. Main thread only.
class DesktopLanguage {
public:
    DesktopLanguage(QLocale::Language language, QLocale::Territory territory, const char* processLocale)
        : m_previousDefault(QLocale())
        , m_previousProcess(std::setlocale(LC_ALL, nullptr))
    {
        QLocale::setDefault(QLocale(language, territory));
        m_hasProcessLocale = std::setlocale(LC_ALL, processLocale) != nullptr;
    }
    ~DesktopLanguage()
    {
        std::setlocale(LC_ALL, m_previousProcess.c_str());
        QLocale::setDefault(m_previousDefault);
    }
    DesktopLanguage(const DesktopLanguage&) = delete;
    DesktopLanguage& operator=(const DesktopLanguage&) = delete;

    bool hasProcessLocale() const { return m_hasProcessLocale; }

private:
    QLocale m_previousDefault;
    std::string m_previousProcess;
    bool m_hasProcessLocale = false;
};

} // namespace testing_support
