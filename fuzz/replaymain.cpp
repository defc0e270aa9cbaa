// SPDX-License-Identifier: GPL-3.0-or-later
//
// The driver that runs a fuzz target without libFuzzer: every file named, and every file of every
// folder named (in name order), is one input. The ordinary build links each target with it, and
// the test run replays each target's seed corpus (after the empty input, as libFuzzer begins),
// so that a target that no longer builds or runs fails there. An empty corpus fails too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    // The empty input first, as libFuzzer tries it.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(""), 0);
    int inputs = 0;
    for (int index = 1; index < argc; ++index) {
        const QString named = QFile::decodeName(argv[index]);
        QStringList files;
        if (QFileInfo(named).isDir()) {
            const QDir folder(named);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                files.append(folder.filePath(name));
        } else {
            files.append(named);
        }
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
