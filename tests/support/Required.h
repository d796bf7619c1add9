#pragma once
// A window or child widget a test goes on to use. Used while it is missing (a window that never
// opened, a name not found) it fails that one test, by an exception GoogleTest reports, where
// a null pointer would end the whole test program. It converts to the plain pointer, and
// compares as one, for the checks that the window is gone.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>
#include <utility>

namespace torvex::test {

template <class T>
class Required {
public:
    Required(T* object, QString what) : object_(object), what_(std::move(what)) {}

    T& operator*() const
    {
        if (!object_)
            throw std::runtime_error(what_.toStdString() + " is missing");
        return *object_;
    }
    T* operator->() const { return &**this; }
    operator T*() const { return object_; }

private:
    T* object_;
    QString what_;
};

// The child of parent with that object name.
template <class T>
Required<T> child(const QObject* parent, const QString& name)
{
    return {parent ? parent->findChild<T*>(name) : nullptr, QStringLiteral("the child \"%1\"").arg(name)};
}

} // namespace torvex::test
