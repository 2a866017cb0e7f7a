/*
 * Parses an XML byte array with libxml2 and validates it against the pain.008.001.02 schema,
 * collecting failures in the public problems list instead of throwing. A test checks that problems
 * is empty, then reads values with at. The schema is parsed once and shared by every instance.
 * Each object owns its parsed document and frees it on destruction. at maps the prefix p to the
 * pain.008 namespace and returns the text of each matched node.
 */
#pragma once

// A collection file parsed and checked against the ISO 20022 schema, for the
// tests of the collection and of its window.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace quotas::test {

// The file parsed and checked against the schema, its values read by path
// ("p:" the pain.008 namespace).
class CollectionFile {
public:
    explicit CollectionFile(const QByteArray& xml)
    {
        // Built on the first construction and kept for the whole process; a schema that fails to
        // parse stays null and every file is then reported as unreadable.
        static xmlSchema* const schema = [] {
            xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(QUOTAS_SOURCE_DIR "/tests/bank/data/pain.008.001.02.xsd");
            xmlSchema* parsed = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
            return parsed;
        }();
        // XML_PARSE_NONET keeps the parser from fetching anything over the network.
        m_doc = xmlReadMemory(xml.constData(), int(xml.size()), "cobranca.xml", nullptr, XML_PARSE_NONET);
        if (!schema || !m_doc) {
            problems << QStringLiteral("não se lê");
            return;
        }
        xmlSchemaValidCtxt* validation = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(
            validation, [](void* out, xmlError* e) { static_cast<QStringList*>(out)->append(QString::fromUtf8(e->message).trimmed()); },
            &problems);
        // The callback appends each validator message to problems; the generic text is added only
        // when validation fails without any message.
        if (xmlSchemaValidateDoc(validation, m_doc) != 0 && problems.isEmpty())
            problems << QStringLiteral("inválido");
        xmlSchemaFreeValidCtxt(validation);
    }
    ~CollectionFile() { xmlFreeDoc(m_doc); }
    QStringList at(const char* path) const
    {
        QStringList out;
        xmlXPathContext* context = xmlXPathNewContext(m_doc);
        xmlXPathRegisterNs(context, BAD_CAST "p", BAD_CAST "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02");
        xmlXPathObject* found = xmlXPathEvalExpression(BAD_CAST path, context);
        // A failed evaluation or an empty node set yields an empty list.
        for (int i = 0; found && found->nodesetval && i < found->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
            out << QString::fromUtf8(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return out;
    }
    QStringList problems;

private:
    xmlDoc* m_doc = nullptr;
};

}  // namespace quotas::test
