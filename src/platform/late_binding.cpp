/*
 * Calls a QObject's method by name through Qt's meta-object system, converting each QVariant
 * argument to the type the method declares. tryCallByName finds the method by name and argument
 * count, converts the arguments, wraps them as generic arguments and invokes the method at once on
 * the calling thread. callByName does the same but treats a null object or an unknown method as an
 * error. Each lookup is cached per thread, whether it finds a method or not.
 */
#include "platform/late_binding.h"

#include "platform/errors.h"

#include <QMetaMethod>
#include <QObject>
#include <array>
#include <map>
#include <string>
#include <tuple>

namespace quotas {

namespace {

// Scans every method, inherited ones included, and returns the first index whose name and
// parameter count match; signals and constructors are skipped. With two overloads of the same
// count, the lower index wins. Returns -1 when nothing matches.
int searchMethod(const QMetaObject* meta, const char* name, int argc)
{
    const QByteArray wanted(name);
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() == wanted && m.parameterCount() == argc
            && (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot))
            return i;
    }
    return -1;
}

// A run calls the same few methods once per member or line: each is looked
// up once per class and thread.
int findMethod(const QMetaObject* meta, const char* name, int argc)
{
    // Each thread gets its own map, so no lock is needed. A miss is stored as -1, so an absent
    // method is not searched for twice. The key owns a copy of the name, not the caller's pointer.
    thread_local std::map<std::tuple<const QMetaObject*, std::string, int>, int> found;
    auto key = std::make_tuple(meta, std::string(name), argc);
    const auto known = found.find(key);
    if (known != found.end())
        return known->second;
    const int at = searchMethod(meta, name, argc);
    found.emplace(std::move(key), at);
    return at;
}

}  // namespace

// Returns false only for a null object or an unknown method. Throws QuotasError when there are
// more than ten arguments, when an argument will not convert, or when the call itself fails.
bool tryCallByName(QObject* object, const char* method, const QVariantList& args, QVariant* result)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    const int at = findMethod(meta, method, int(args.size()));
    if (at < 0)
        return false;
    // QMetaMethod::invoke takes at most ten generic arguments, which is why the array below has
    // ten slots.
    if (args.size() > 10)
        throw QuotasError(QStringLiteral("Demasiados argumentos para \"%1\".").arg(QString::fromLatin1(method)));
    const QMetaMethod m = meta->method(at);
    QVariantList converted;
    converted.reserve(args.size());
    for (int i = 0; i < args.size(); ++i) {
        const QMetaType type = m.parameterMetaType(i);
        QVariant v = args[i];
        // A QVariant parameter takes the argument as it stands, and an argument already of the
        // right type is kept. A null or invalid argument becomes that type's default value: a null
        // passed to an int parameter arrives as 0.
        if (type.id() != QMetaType::QVariant && v.metaType() != type) {
            if (!v.isValid() || v.isNull())
                v = QVariant(type);
            else if (!v.convert(type))
                throw QuotasError(QStringLiteral("O argumento %1 de \"%2\" não tem o tipo esperado.")
                                      .arg(i + 1)
                                      .arg(QString::fromLatin1(method)));
        }
        converted.append(v);
    }
    std::array<QGenericArgument, 10> generic{};
    for (int i = 0; i < converted.size(); ++i) {
        const QMetaType type = m.parameterMetaType(i);
        // A QVariant parameter takes the variant itself.
        const void* data = type.id() == QMetaType::QVariant ? static_cast<const void*>(&converted[i]) : converted[i].constData();
        generic[size_t(i)] = QGenericArgument(type.name(), data);
    }
    QVariant returned;
    QGenericReturnArgument ret;
    const QMetaType returnType = m.returnMetaType();
    // For a QVariant return, the call writes into returned itself. For any other non-void type,
    // returned first holds a default value of that type, and its storage receives the result. For
    // void, returned stays invalid.
    if (returnType.id() == QMetaType::QVariant) {
        ret = QGenericReturnArgument(returnType.name(), &returned);
    } else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        returned = QVariant(returnType);
        ret = QGenericReturnArgument(returnType.name(), returned.data());
    }
    const bool ok = m.invoke(object, Qt::DirectConnection, ret, generic[0], generic[1], generic[2], generic[3], generic[4],
                             generic[5], generic[6], generic[7], generic[8], generic[9]);
    if (!ok)
        throw QuotasError(QStringLiteral("Não foi possível chamar \"%1\".").arg(QString::fromLatin1(method)));
    if (result)
        *result = returned;
    return true;
}

// Unlike tryCallByName, a missing method here is an error naming the class, the method and the
// argument count.
QVariant callByName(QObject* object, const char* method, const QVariantList& args)
{
    if (!object)
        throw QuotasError(QStringLiteral("Não há objecto para chamar \"%1\".").arg(QString::fromLatin1(method)));
    QVariant result;
    if (!tryCallByName(object, method, args, &result))
        throw QuotasError(QStringLiteral("O objecto \"%1\" não tem o método \"%2\" com %3 argumento(s).")
                              .arg(QString::fromLatin1(object->metaObject()->className()))
                              .arg(QString::fromLatin1(method))
                              .arg(args.size()));
    return result;
}

}  // namespace quotas
