/*
 * Reads --help and --version before any window exists, in Chinese or English as the locale
 * variables choose. HandleCommandLine first parses without an application object. Only when
 * something is to be printed or refused does it make a QCoreApplication, install
 * ParserWordsInChinese when Chinese is chosen, and parse again, so that the parser's own texts
 * come out translated. The toolkit's options are registered but hidden from the help, so they pass
 * through to the QApplication that follows. Arguments from --webEngineArgs on are never given to
 * the parser.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavelo {

namespace {

// The toolkit's own options (QGuiApplication and QApplication read them from the command
// line): accepted here, and shown nowhere.
struct ToolkitOption {
    const char* name;
    // Whether the next argument is this option's value, as "xcb" in "-platform xcb"; a
    // value-taking option given none is a parse error ("Missing value after").
    bool takesValue;
};
constexpr std::array kToolkitOptions{
    ToolkitOption{"platform", true},        ToolkitOption{"platformpluginpath", true},
    ToolkitOption{"platformtheme", true},   ToolkitOption{"plugin", true},
    ToolkitOption{"qwindowgeometry", true}, ToolkitOption{"qwindowicon", true},
    ToolkitOption{"qwindowtitle", true},    ToolkitOption{"session", true},
    ToolkitOption{"display", true},         ToolkitOption{"name", true},
    ToolkitOption{"geometry", true},        ToolkitOption{"style", true},
    ToolkitOption{"stylesheet", true},      ToolkitOption{"qmljsdebugger", true},
    ToolkitOption{"reverse", false},        ToolkitOption{"widgetcount", false},
    ToolkitOption{"nograb", false},         ToolkitOption{"dograb", false},
    ToolkitOption{"sync", false},
};

// Where the browser engine's own arguments begin; Qt WebEngine takes everything after it.
constexpr std::string_view kWebEngineArguments = "--webEngineArgs";

struct ParserWord {
    std::string_view english;
    const char* chinese;
};
// Each English text has to match QCommandLineParser's source string exactly; a text that is
// missing here keeps Qt's English.
constexpr std::array kParserWords{
    ParserWord{"Usage: %1", "用法：%1"},
    ParserWord{"[options]", "[选项]"},
    ParserWord{"Options:", "选项："},
    ParserWord{"Arguments:", "参数："},
    ParserWord{"Unknown option '%1'.", "未知的选项“%1”。"},
    ParserWord{"Unknown options: %1.", "未知的选项：%1。"},
    ParserWord{"Missing value after '%1'.", "“%1”后面缺少值。"},
    ParserWord{"Unexpected value after '%1'.", "“%1”后面不应有值。"},
};

// The Chinese of QCommandLineParser's own words (usage line, headings, errors), so that the
// help does not depend on Qt's translation files being installed.
class ParserWordsInChinese : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Returning an empty QString means "no translation", so Qt falls back to its source text
        // for every other context.
        if (std::string_view(context) != "QCommandLineParser") {
            return {};
        }
        for (const auto& [english, chinese] : kParserWords) {
            if (english == sourceText) {
                return QString::fromUtf8(chinese);
            }
        }
        return {};
    }
};

// The program's own texts, picked by language before any translator exists.
struct Words {
    QString description;
    QString help;
    QString version;
    QString tryHelp;  // %1: the program as called
};

Words WordsFor(bool chinese) {
    if (chinese) {
        return {QString::fromUtf8("在一个小窗口里和聊天机器人聊天。"),
                QString::fromUtf8("显示这份帮助并退出。"), QString::fromUtf8("显示版本并退出。"),
                QString::fromUtf8("用“%1 --help”查看可用的选项。")};
    }
    return {QStringLiteral("Chat with a bot in a small window."),
            QStringLiteral("Display this help and exit."),
            QStringLiteral("Display the version and exit."),
            QStringLiteral("Try '%1 --help' for the options.")};
}

// The parser of the program's options. Qt's own are single-dash words (-platform xcb), so
// every single-dash option is read as a word.
struct Options {
    // Options are built twice in HandleCommandLine, once without a translator and once with one,
    // so the setup lives here.
    explicit Options(const Words& words)
        : help({QStringLiteral("h"), QStringLiteral("help")}, words.help),
          version({QStringLiteral("v"), QStringLiteral("version")}, words.version) {
        // Without this mode "-platform" would be read as the letters -p -l -a …; as a word it
        // matches the hidden option, and -h and -v still match "h" and "v".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(words.description);
        parser.addOption(help);
        parser.addOption(version);
        for (const ToolkitOption& option : kToolkitOptions) {
            // Registered only so the parser accepts them; the QApplication reads their values
            // later.
            QCommandLineOption toolkit(QString::fromLatin1(option.name));
            if (option.takesValue) {
                toolkit.setValueName(QStringLiteral("value"));
            }
            toolkit.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(toolkit);
        }
    }

    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
};

void Print(std::FILE* stream, const QString& text) {
    // Writes UTF-8 whatever the locale, and flushes so the text is out before the status is
    // returned.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

}  // namespace

bool MessagesInChinese(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first variable that is set and not empty decides, and the later ones are not consulted:
    // LC_ALL="C" with LANG="zh_CN.UTF-8" gives false.
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("zh");
        }
    }
    return false;
}

std::optional<int> HandleCommandLine(int argc, char** argv) {
    QStringList arguments;
    // argv[0] is kept as the program's name; "--webEngineArgs" and everything after it are left
    // out.
    for (int i = 0; i < argc && kWebEngineArguments != argv[i]; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Only the program's name: a normal start, and nothing is parsed.
    if (arguments.size() <= 1) {
        return std::nullopt;
    }

    const bool chinese =
        MessagesInChinese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    const Words words = WordsFor(chinese);
    {
        // An ordinary start makes no application object here.
        Options options(words);
        // A clean parse with neither --help nor --version, for example only toolkit options,
        // starts the program. This parse makes no application object. A parse error, --help or
        // --version goes on below.
        if (options.parser.parse(arguments) && !options.parser.isSet(options.help) &&
            !options.parser.isSet(options.version)) {
            return std::nullopt;
        }
    }

    // The parser's own words are translated through an application object; a core one opens
    // no display.
    QCoreApplication application(argc, argv);
    // Declared after the application, so it is destroyed first while the application still exists.
    ParserWordsInChinese parserWords;
    if (chinese) {
        QCoreApplication::installTranslator(&parserWords);
    }
    // A fresh parser parses again now that the translator is installed, so its error text is made
    // in Chinese as well.
    Options options(words);
    if (!options.parser.parse(arguments)) {
        // For example "tavelo: Unknown option 'x'." and then the try-help line, naming the program
        // as it was called.
        Print(stderr, QStringLiteral("%1: %2\n%3\n")
                          .arg(arguments.front(), options.parser.errorText(),
                               words.tryHelp.arg(arguments.front())));
        return 2;
    }
    // When both are given, --help wins.
    if (options.parser.isSet(options.help)) {
        Print(stdout, options.parser.helpText());
    } else {
        // TAVELO_VERSION is a macro the build has to define.
        Print(stdout, QStringLiteral("tavelo %1\n").arg(QStringLiteral(TAVELO_VERSION)));
    }
    return 0;
}

}  // namespace tavelo
