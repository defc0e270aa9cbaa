// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include <QSettings>

#include <cmath>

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
    // An INI value holding a comma reads back as a list; the store only ever holds single texts.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SettingsStore::write(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(settingsPath(section, key), value);
}

bool SettingsStore::flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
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

} // namespace settings
