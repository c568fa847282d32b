// The page tests run the pages against StandInBackend; they prove something
// about the real program only while the stand-in offers the pages everything
// that the real backend does, in the same form. These tests compare the two
// meta-objects, so that a property, signal or slot added to or changed in the
// backend without its stand-in fails here rather than passing in the page
// tests and breaking in the program.

#include "application/talvero_application.h"
#include "stand_in_backend.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <set>
#include <string>

namespace {

using talvero::application::TalveroApplication;
using talvero::test::StandInBackend;

using Descriptions = std::set<std::string>;

std::string described(const QMetaProperty& property)
{
    std::string text = std::string(property.typeName()) + ' ' + property.name();
    if (property.isReadable()) {
        text += " READ";
    }
    if (property.isWritable()) {
        text += " WRITE";
    }
    if (property.hasNotifySignal()) {
        text += " NOTIFY " + property.notifySignal().methodSignature().toStdString();
    }
    if (property.isConstant()) {
        text += " CONSTANT";
    }
    return text;
}

std::string kind_of(const QMetaMethod& method)
{
    switch (method.methodType()) {
    case QMetaMethod::Signal: return "signal";
    case QMetaMethod::Slot: return "slot";
    case QMetaMethod::Method: return "method";
    case QMetaMethod::Constructor: return "constructor";
    }
    return "method of unknown kind";
}

std::string described(const QMetaMethod& method)
{
    return kind_of(method) + ' ' + method.typeName() + ' ' + method.methodSignature().toStdString();
}

// What a class declares itself, beside what QObject gives every object.
Descriptions properties_of(const QMetaObject& meta)
{
    Descriptions properties;
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
        properties.insert(described(meta.property(index)));
    }
    return properties;
}

// The methods that a page can reach: signals, public slots and invokables.
Descriptions page_methods_of(const QMetaObject& meta)
{
    Descriptions methods;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        if (method.methodType() == QMetaMethod::Signal || method.access() == QMetaMethod::Public) {
            methods.insert(described(method));
        }
    }
    return methods;
}

std::string missing_from(const Descriptions& stand_in, const Descriptions& real)
{
    std::string missing;
    for (const auto& description : real) {
        if (!stand_in.contains(description)) {
            missing += "\n  " + description;
        }
    }
    return missing;
}

TEST(BackendSurface, TheStandInHasEveryPropertyOfTheBackendInTheSameForm)
{
    const auto real = properties_of(TalveroApplication::staticMetaObject);
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(missing_from(properties_of(StandInBackend::staticMetaObject), real), "")
        << "the stand-in lacks these properties of the backend, or has them in another form";
}

TEST(BackendSurface, TheStandInHasEverySignalAndSlotOfTheBackendWithTheSameSignature)
{
    const auto real = page_methods_of(TalveroApplication::staticMetaObject);
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(missing_from(page_methods_of(StandInBackend::staticMetaObject), real), "")
        << "the stand-in lacks these signals and slots of the backend, or has them with another signature";
}

} // namespace
