// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a Bidlo import file, read as the import reads one, in memory: the decoding, the
// layout check and the table. (fuzz_import takes the same bytes through a whole import; this one
// is narrow and fast.) A layout problem names a line of the text and says what is wrong.

#include "fuzzsupport.h"

#include "source/bidloreader.h"
#include "source/jobtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const source::SourceText decoded = source::decodeSourceText(bytes);

    // Every line end (CR LF, CR or LF) starts a line; the text has at most one more line.
    const qsizetype lines
        = decoded.text.count(QLatin1Char('\n')) + decoded.text.count(QLatin1Char('\r')) + 1;
    for (const source::LayoutProblem &problem : source::layoutProblems(decoded.text)) {
        if (problem.line < 1 || problem.line > lines || problem.message.isEmpty())
            fuzzsupport::fault(QStringLiteral("layout problem at line %1 of %2: %3")
                                   .arg(problem.line)
                                   .arg(lines)
                                   .arg(problem.message));
    }

    source::JobTable table;
    fuzzsupport::SilentUserInterface ui;
    if (source::parseBidloText(decoded.text, table, ui)
        && (table.rowCount() < 1 || table.columns() < 1))
        fuzzsupport::fault(QStringLiteral("a text read whole left an empty table"));
    return 0;
}
