#pragma once
// Finding a window's controls by the names they carry.
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace TestSupport {
// The child of type T named `name`; fails the test (and returns null) when missing.
template <typename T>
T* child(const QObject* parent, const QString& name)
{
    T* c = parent ? parent->findChild<T*>(name) : nullptr;
    EXPECT_NE(c, nullptr) << "no child " << name.toStdString();
    return c;
}
} // namespace TestSupport
