// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include <QSettings>

#include <cmath>
#include <utility>

namespace settings {

namespace {

std::unique_ptr<QSettings> openDefaultStore()
{
    const QString iniFile = qEnvironmentVariable("CORVIX_SETTINGS");
    if (!iniFile.isEmpty())
        return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::NativeFormat,
                                       QSettings::UserScope,
                                       QStringLiteral("VB and VBA Program Settings"),
                                       QStringLiteral("Corvid"));
#else
    return std::make_unique<QSettings>(QSettings::IniFormat,
                                       QSettings::UserScope,
                                       QStringLiteral("Corvid"),
                                       QStringLiteral("Corvid"));
#endif
}

// A stored value as text. An INI value holding a comma reads back as a list; the store only ever
// holds single texts.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString settingsPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(openDefaultStore())
{}

SettingsStore::SettingsStore(const QString &iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::read(const QString &section,
                            const QString &key,
                            const QString &defaultValue) const
{
    const QVariant value = m_settings->value(settingsPath(section, key));
    if (!value.isValid())
        return defaultValue;
    return textOf(value);
}

bool SettingsStore::contains(const QString &section, const QString &key) const
{
    return m_settings->contains(settingsPath(section, key));
}

void SettingsStore::write(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(settingsPath(section, key), value);
    m_pending.insert(settingsPath(section, key), value);
}

bool SettingsStore::flush()
{
    m_settings->sync();
    const QMap<QString, QString> written = std::exchange(m_pending, {});
    switch (m_settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        return false;
    case QSettings::FormatError:
        break;
    }
    // The file held lines that are not settings. The settings around them are read and written
    // all the same, but the first error is the only one reported, so a file that could not be
    // written at all would look the same: read it back to tell.
    const QSettings onDisk(m_settings->fileName(), m_settings->format());
    for (auto entry = written.cbegin(); entry != written.cend(); ++entry) {
        if (textOf(onDisk.value(entry.key())) != entry.value())
            return false;
    }
    return true;
}

bool SettingsStore::droppedUnreadableLines() const
{
    return m_settings->status() == QSettings::FormatError;
}

QString SettingsStore::droppedLinesNote() const
{
    return QStringLiteral("The settings file %1 held lines that are not settings; they were left "
                          "out when it was saved.")
        .arg(location());
}

QString SettingsStore::location() const
{
    return m_settings->fileName();
}

bool isTrue(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    // "nan" and "inf" parse as numbers too, but no one stores them as a truth value.
    return isNumber && std::isfinite(number) && number != 0.0;
}

std::optional<bool> checkBoxValue(const QString &text)
{
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    if (!isNumber || (value != 0 && value != 1))
        return std::nullopt;
    return value == 1;
}

std::optional<bool> optionValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number))
        return std::nullopt;
    return number != 0.0;
}

QString truthWord(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace settings
