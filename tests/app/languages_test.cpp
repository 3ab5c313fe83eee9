// SPDX-License-Identifier: MIT
// The window in the user's language: every language's file complete and current, and the window
// in each of them through the states of an update, with nothing cut, overlapping or too small to
// read, at the size it opens with and at its minimum size.
#include "app/startup.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <string>
#include <vector>

namespace {

const char* const LANGUAGES[] = {"de", "fr", "es", "it", "pt_BR", "ja", "zh_CN"};

// Every placeholder a text has, each as often as it appears.
QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%L?[1-9n]"));
    QStringList found;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext())
        found << matches.next().captured();
    found.sort();
    return found;
}

struct translation_fault {
    std::string context;
    std::string source;
    std::string fault;
};

// What a translator has left to do in one language's file, as lupdate brought it up to date with
// the sources at the last build.
std::vector<translation_fault> faultsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{"", "", "the file is missing"}};
    std::vector<translation_fault> faults;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QStringList forms;
    QString type;
    const auto check = [&] {
        const auto fault = [&](const std::string& what) {
            faults.push_back({context.toStdString(), source.toStdString(), what});
        };
        if (type == QLatin1String("unfinished"))
            fault("unfinished");
        else if (type == QLatin1String("obsolete") || type == QLatin1String("vanished"))
            fault("obsolete: its text is no longer in the sources");
        for (const QString& form : forms) {
            if (form.isEmpty())
                fault("empty");
            else if (placeholders(form) != placeholders(source))
                fault("placeholders differ: " + form.toStdString());
        }
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("message")) {
                source.clear();
                forms.clear();
                type.clear();
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                type = xml.attributes().value(QLatin1String("type")).toString();
                const bool numerus = xml.readNext() == QXmlStreamReader::Characters &&
                                     xml.text().trimmed().isEmpty() && !xml.atEnd() &&
                                     xml.readNext() == QXmlStreamReader::StartElement &&
                                     xml.name() == QLatin1String("numerusform");
                if (numerus) {
                    do {
                        if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                            forms << xml.readElementText();
                        xml.readNext();
                    } while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")));
                } else {
                    forms << (xml.isCharacters() ? xml.text().toString() : QString());
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            check();
        }
    }
    if (xml.hasError())
        faults.push_back({"", "", "not a readable file: " + xml.errorString().toStdString()});
    return faults;
}

TEST(Translations, EveryLanguageIsCompleteAndCurrent) {
    for (const char* language : LANGUAGES) {
        SCOPED_TRACE(language);
        const QString path =
            QStringLiteral(TOLVEK_I18N_DIR "/TolvekUpdate_%1.ts").arg(QLatin1String(language));
        for (const translation_fault& fault : faultsOf(path))
            ADD_FAILURE() << fault.context << ": \"" << fault.source << "\": " << fault.fault;
    }
}

// English is the source language: its file stays empty, so that the window's English is exactly
// what the sources say.
TEST(Translations, EnglishIsTheSourceTextItself) {
    QFile file(QStringLiteral(TOLVEK_I18N_DIR "/TolvekUpdate_en_US.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("<message"));
}

class Languages : public window_fixture {
  protected:
    // The window as it starts for a user whose first UI language is `language`.
    void speak(const QString& language) {
        QCoreApplication::removeTranslator(&translator);
        installFirstTranslation(*QCoreApplication::instance(), translator, {language});
        engine.retranslate();
        updater.checkForDevice();
        showNextFrame();
    }

    static QString translated(const char* context, const char* text) {
        return QCoreApplication::translate(context, text);
    }

    // Every text the window shows now that is cut, overlaps another or is too small to read.
    QStringList layoutFaults() const {
        std::vector<QQuickItem*> texts;
        addShownTexts(win->contentItem(), texts);
        QStringList faults;
        const QRectF window(0, 0, win->width(), win->height());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QQuickItem* shown = texts[i];
            const QString name = shown->property("text").toString().left(40);
            if (shown->property("truncated").toBool())
                faults << QStringLiteral("cut: ") + name;
            const int pixels = shown->property("font").value<QFont>().pixelSize();
            if (pixels > 0 && pixels < 11)
                faults << QStringLiteral("%1 px: %2").arg(pixels).arg(name);
            const QRectF area = inkOf(shown);
            if (area.left() < window.left() - 0.5 || area.right() > window.right() + 0.5)
                faults << QStringLiteral("beyond the window's sides: ") + name;
            // A button's or a box's text inside what is drawn for it.
            const QQuickItem* control = shown->parentItem();
            if (control->inherits("QQuickControl") &&
                !control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))
                     .adjusted(-0.5, -0.5, 0.5, 0.5)
                     .contains(area))
                faults << QStringLiteral("beyond its control: ") + name;
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const QRectF overlap = area.intersected(inkOf(texts[j]));
                if (overlap.width() > 1 && overlap.height() > 1)
                    faults << QStringLiteral("overlap: ") + name + QStringLiteral(" | ") +
                                  texts[j]->property("text").toString().left(40);
            }
        }
        return faults;
    }

    // Where a text's lines are drawn: its content's size, aligned in its box, also where it is
    // wider than the box.
    static QRectF inkOf(const QQuickItem* text) {
        const qreal width = text->property("contentWidth").toReal();
        const qreal height = std::min(text->property("contentHeight").toReal(), text->height());
        const int alignment = text->property("horizontalAlignment").toInt();
        // A left-aligned text starts after its padding (a check box's text, after its box).
        const qreal left = alignment == Qt::AlignHCenter ? (text->width() - width) / 2
                           : alignment == Qt::AlignRight ? text->width() - width
                                                         : text->property("leftPadding").toReal();
        return text->mapRectToScene(QRectF(left, 0, width, height));
    }

    static void addShownTexts(QQuickItem* item, std::vector<QQuickItem*>& texts) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
                            item->inherits("QQuickTextInput");
        if (isText && !item->property("text").toString().trimmed().isEmpty())
            texts.push_back(item);
        for (QQuickItem* child : item->childItems())
            addShownTexts(child, texts);
    }

    void expectSeveralDevicesLaidOut(const QString& language);
    int severalPort = 20;

    // Checks the layout at the size the window opens with and at its minimum size, and keeps a
    // picture of both.
    void expectLaidOut(const QString& language, const char* state) {
        for (const QSize size : {QSize(640, 640), QSize(480, 420)}) {
            SCOPED_TRACE(state);
            SCOPED_TRACE(size.width());
            win->resize(size);
            showNextFrame();
            for (const QString& fault : layoutFaults())
                ADD_FAILURE() << fault.toStdString();
            screenshot(QStringLiteral("%1-%2-%3x%4")
                           .arg(language, QLatin1String(state))
                           .arg(size.width())
                           .arg(size.height()));
        }
        win->resize(640, 640);
        showNextFrame();
    }
};

// Three more devices, all at once, the last of which fails: a row each, with its result.
void Languages::expectSeveralDevicesLaidOut(const QString& language) {
    std::vector<sim::dfuse_device*> devices;
    for (int i = 1; i <= 3; ++i) {
        sim::dfuse_config config = fast_tolvekstation();
        config.serial_number = "TS000" + std::to_string(i);
        if (i == 3)
            config.failing_data_block = 20;
        // A port the bus has not had: it keeps those of devices unplugged.
        devices.push_back(
            &bus.plug<sim::dfuse_device>("1-" + std::to_string(++severalPort), config));
    }
    updater.checkForDevice();
    // Small: the rows look the same whatever the size, and four devices take their time.
    chooseFile(stored(firmware_image(30 * PAGE), "several.bin"));
    click("allDevicesBox");
    expectLaidOut(language, "several-devices-chosen");
    runUpdate();
    EXPECT_EQ(updater.windowState(), DFUUpdater::Failed);
    expectLaidOut(language, "several-devices-failed");
    runUpdate(); // Try Again: the failed device only
    EXPECT_EQ(updater.windowState(), DFUUpdater::Complete);
    expectLaidOut(language, "several-devices-complete");
    click("updateButton"); // Reset
    for (sim::dfuse_device* device : devices)
        bus.unplug(*device);
}

// What a screen reader is told of the first screen, in the user's language: the English source
// texts only for English.
TEST_F(Languages, TheWindowSpeaksTheUsersLanguage) {
    stopPolling();
    std::vector<QString> languages = {QStringLiteral("en_US")};
    for (const char* language : LANGUAGES)
        languages.push_back(QLatin1String(language));
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        speak(language);
        const QStringList exposed = exposedNames();
        const bool english = language == QLatin1String("en_US");
        EXPECT_EQ(exposed.contains(QStringLiteral("Locate firmware.bin")), english)
            << exposed.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(exposed.contains(QStringLiteral("DFU Device: Not Detected")), english)
            << exposed.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(exposed.contains(translated("main", "Locate firmware.bin")));
    }
}

// The window's states in English, German (its longest texts) and Japanese.
TEST_F(Languages, EveryStateFitsTheWindowInTheLongestAndTheWidestLanguages) {
    for (const char* language : {"en_US", "de", "ja"}) {
        const QString name = QLatin1String(language);
        SCOPED_TRACE(language);
        speak(name);
        expectLaidOut(name, "no-device");

        plug(fast_tolvekstation());
        chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
        expectLaidOut(name, "file-chosen");

        click("updateButton");
        ASSERT_TRUE(
            waitFor([&] { return updater.info()->progress()->share() >= 20; }, UPDATE_TIMEOUT_MS));
        expectLaidOut(name, "updating");
        ASSERT_TRUE(waitForUpdateEnd());
        EXPECT_EQ(updater.windowState(), DFUUpdater::Complete);
        expectLaidOut(name, "complete");
        click("updateButton"); // Reset

        chooseFile(stored(bytes(4096, 0xFF), "doubtful.bin"));
        expectLaidOut(name, "doubtful-file");
        chooseFile(stored(bytes(), "empty.bin"));
        expectLaidOut(name, "refused-file");

        sim::dfuse_config failing = fast_tolvekstation();
        failing.failing_data_block = 20;
        plug(failing);
        chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
        runUpdate();
        EXPECT_EQ(updater.windowState(), DFUUpdater::Failed);
        expectLaidOut(name, "failed");
        click("detailsButton");
        screenshot(QStringLiteral("%1-failed-details").arg(name));
        click("closeDetailsButton");

        expectSeveralDevicesLaidOut(name);
    }
}

} // namespace
