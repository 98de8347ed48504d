#pragma once

#include <memory>
#include <ostream>

#include <QTemporaryDir>

#include "app/form1.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace soltara::test {

/// A window whose settings file lives in a temporary folder, with a cheap hash count.
struct FormFixture
{
    QTemporaryDir dir;
    std::unique_ptr<Form1> form;

    explicit FormFixture(int iterations = 64)
    {
        Form1Settings settings;
        settings.passPhraseFile = dir.filePath(QStringLiteral("soltara-service.conf"));
        settings.passPhraseIterations = iterations;
        form = std::make_unique<Form1>(std::move(settings));
    }

    template <class T>
    T* get(const char* name) const
    {
        return form->controls().get<T>(QLatin1String(name));
    }
};

}  // namespace soltara::test
