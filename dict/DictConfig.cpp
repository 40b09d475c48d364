/*
 * Builds a view's configuration from its .dict file: the constructor opens the file, logs each
 * problem the file reader found, and takes the base SQL. Filters are held by unique pointers and
 * handed out as raw pointers, so adding a filter later leaves pointers already given out valid.
 */
#include "DictConfig.h"

#include "IniFile.h"
#include "VYKInterfaceForm.h"

TDictConfig::TDictConfig(const QString& name, const QString& configDir)
    : IniFile(std::make_unique<::IniFile>(configDir + QStringLiteral("dicts/") + name + QStringLiteral(".dict"))) {
    // a line in another encoding reads as Windows-1251; it is named in the log, never shown silently garbled
    for (const QString& problem : IniFile->Problems())
        ReportError(problem + QStringLiteral("\n@ TDictConfig::TDictConfig"), QString());
    // A missing [main] SQL key leaves SQL empty.
    SQL = IniFile->ReadString(QStringLiteral("main"), QStringLiteral("SQL"), QString());
}

TDictConfig::~TDictConfig() = default;

QString TDictConfig::DefaultConfigDir() { return InterfaceForm ? InterfaceForm->GetConfigDir() : QString(); }

TFilter* TDictConfig::GetFilter(int index) const {
    // The range check runs before the conversion to size_t, so a negative index never wraps round
    // to a huge one.
    return index >= 0 && index < FilterCount() ? Filters[size_t(index)].get() : nullptr;
}

TFilter* TDictConfig::FindFilter(const QString& name) const {
    for (const auto& filter : Filters)
        if (filter->Name == name)
            return filter.get();
    return nullptr;
}

TFilter* TDictConfig::AddFilter(std::unique_ptr<TFilter> filter) {
    Filters.push_back(std::move(filter));
    return Filters.back().get();
}
