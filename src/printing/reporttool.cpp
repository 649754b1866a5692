// mozhou-report TEMPLATE.fr3 -o OUT.pdf [--dataset NAME=FILE.csv]...
//                [--set OBJECT=TEXT]... [--hide OBJECT]...
//                [--link DETAIL.FIELD=MASTER.FIELD]...
//
// Renders a report template to PDF without the program, for shops that
// design their own templates and for checks. Errors print one line and
// exit non-zero.
#include "data/error.h"
#include "printing/paint.h"
#include "printing/report.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Printed to stdout for -h or --help. Every other message goes to stderr.
const char kUsage[] =
    "用法：mozhou-report 模板.fr3 -o 输出.pdf [--dataset 名称=文件.csv]... [--set 对象=文字]... [--hide 对象]...\n"
    "                     [--link 明细数据集.字段=主数据集.字段]...\n";

// Writes each error and warning as a single stderr line, prefixed with the tool name and encoded
// as UTF-8.
void line(const QString &text)
{
    std::fprintf(stderr, "mozhou-report: %s\n", text.toUtf8().constData());
}

// Thrown for a bad command line. main turns it into exit code 2, while template or data errors
// give 1.
struct Usage {
    QString message;
};

struct Options {
    QString templatePath;
    QString output;
    QList<QPair<QString, QString>> datasets;
    QList<QPair<QString, QString>> texts;
    QStringList hidden;
    QList<mz::report::Report::Link> links;
};

// "detail.KEY=master.KEY"
mz::report::Report::Link link(const QString &value)
{
    const auto bad = [&] {
        return Usage{QStringLiteral("--link 需要“明细数据集.字段=主数据集.字段”形式的参数，收到“%1”。").arg(value)};
    };
    // An index of zero or below rejects both a missing '=' and an empty left side.
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw bad();
    const QString left = value.left(eq).trimmed();
    const QString right = value.mid(eq + 1).trimmed();
    const qsizetype l = left.indexOf(QLatin1Char('.'));
    const qsizetype r = right.indexOf(QLatin1Char('.'));
    // Each side needs a dot that is neither first nor last, so "d.K=m.K" gives {d, K, m, K} and
    // ".K=m.K" or "d.=m.K" is refused. Only the first dot splits a side: "d.a.b" yields field
    // "a.b".
    if (l <= 0 || r <= 0 || l + 1 >= left.size() || r + 1 >= right.size())
        throw bad();
    return {left.left(l), left.mid(l + 1), right.left(r), right.mid(r + 1)};
}

// Splits at the first '=', so the value may itself contain '='. "--set t=a=b" yields (t, "a=b").
// An empty value is accepted; an empty name is not.
QPair<QString, QString> pair(const QString &option, const QString &value)
{
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw Usage{QStringLiteral("%1 需要“名称=值”形式的参数，收到“%2”。").arg(option, value)};
    return {value.left(eq), value.mid(eq + 1)};
}

Options parse(const QStringList &args)
{
    Options o;
    // Starts at 1 to skip the program name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        bool inlineValue = false;
        // Only long options take the "--name=value" form. "-o=x" is not split, so it falls through
        // to the unknown-option error.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        // Returns the inline value, or consumes the next argument. An option at the end of the
        // line with nothing after it throws Usage.
        auto takeValue = [&]() {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                throw Usage{QStringLiteral("%1 缺少参数。").arg(arg)};
            return args[++i];
        };
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            o.output = takeValue();
        } else if (arg == QLatin1String("--dataset")) {
            o.datasets.append(pair(arg, takeValue()));
        } else if (arg == QLatin1String("--set")) {
            o.texts.append(pair(arg, takeValue()));
        } else if (arg == QLatin1String("--hide")) {
            o.hidden.append(takeValue());
        } else if (arg == QLatin1String("--link")) {
            o.links.append(link(takeValue()));
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            throw Usage{QStringLiteral("不认识的选项 %1。").arg(arg)};
        } else if (o.templatePath.isEmpty()) {
            o.templatePath = arg;
        } else {
            throw Usage{QStringLiteral("多余的参数 %1。").arg(arg)};
        }
    }
    if (o.templatePath.isEmpty())
        throw Usage{QStringLiteral("没有指定模板文件。")};
    if (o.output.isEmpty())
        throw Usage{QStringLiteral("没有指定输出文件（-o 输出.pdf）。")};
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    // A renderer for scripts needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Warnings are printed below, once each, in the tool's own form.
    QLoggingCategory::setFilterRules(QStringLiteral("mz.report.*.warning=false\nqt.qpa.*=false"));

    Options options;
    try {
        // Read through QCoreApplication only after the application exists, so Qt has already
        // removed its own options.
        options = parse(QCoreApplication::arguments());
    } catch (const Usage &u) {
        line(u.message + QStringLiteral("（--help 显示用法）"));
        return 2;
    }
    try {
        mz::report::Report report = mz::report::Report::fromFile(options.templatePath);
        // All datasets, texts, hidden objects and links are applied before layout. A CSV that
        // cannot be read throws Error and ends the run with 1.
        for (const auto &[name, file] : options.datasets)
            report.setDataset(name, mz::report::ReportData::fromCsv(file));
        for (const auto &[object, text] : options.texts)
            report.setText(object, text);
        for (const QString &object : options.hidden)
            report.setVisible(object, false);
        for (const auto &l : options.links)
            report.addLink(l);
        const mz::report::Layout layout = report.layout();
        // Warnings are printed but leave the exit code at 0.
        for (const QString &w : layout.warnings)
            line(QStringLiteral("警告：%1").arg(w));
        // Uses the same base-name argument that ReportPrint::pdf passes.
        mz::report::writePdf(layout, options.output, QFileInfo(options.templatePath).completeBaseName());
    } catch (const mz::Error &e) {
        line(e.message());
        return 1;
    }
    return 0;
}
