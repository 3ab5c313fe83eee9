<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>Andere Datei auswählen</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>Update-Protokoll öffnen</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>Das Update-Protokoll liegt hier:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>Schreibt neue Firmware über ihren USB-DFU-Bootloader in eine TolvekStation PRO.
Ohne Optionen öffnet sich das Fenster des Updaters; zimflash(1) leistet dasselbe auf der Kommandozeile.</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>Das beim Start auszuwählende Firmware-Image (eine rohe *.bin-Datei).</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFU-Gerät: Nicht erkannt</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>DFU-Gerät: Kein Zugriff auf USB-Geräte</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>DFU-Gerät: %n TolvekStation PRO erkannt</numerusform>
            <numerusform>DFU-Gerät: %n TolvekStation PRO erkannt</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFU-Gerät: Erkannt</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>DFU-Gerät: Verbunden, kann aber nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>Programmieren der Firmware fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>Prüfung der Firmware an Adresse %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>Die aus dem Gerät zurückgelesene Firmware weicht von der Datei ab.</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>Schalten Sie das Gerät noch nicht aus und wieder ein: Es würde eine andere als die gewählte Firmware starten. Schreiben Sie die Datei noch einmal.</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>Geprüft: Das Gerät enthält das Image und die Erfolgsmarkierung.</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>Das Update konnte nicht geprüft werden: Das Gerät ließ den Updater seinen Flash-Speicher nicht zurücklesen. Das Update selbst wurde ohne Fehler beendet.</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Update erfolgreich! Bitte schalten Sie das Gerät aus und wieder ein.</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Neustart des Geräts erfolgreich!</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Neustart des Geräts fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Gesamter Speicher wird gelöscht...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Speicher erfolgreich gelöscht! Sie können das Gerät jetzt programmieren.</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>Löschen des Speichers fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>Klicken Sie auf „Erneut versuchen“, um die fehlgeschlagenen Geräte noch einmal zu aktualisieren: Geprüfte Geräte bleiben unverändert.</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>Geprüft: Jedes Gerät enthält das Image und die Erfolgsmarkierung.</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>Programmieren der Firmware bei %1 von %2 Geräten fehlgeschlagen</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>Die übrigen Geräte sind geprüft.</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>Bei %1 von %2 Geräten war keine Prüfung möglich: Diese ließen den Updater ihren Flash-Speicher nicht zurücklesen.</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>Meldungen der Update-Engine</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>So erhalten Sie Zugriff auf das Gerät</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>Alle Geräte gleichzeitig aktualisieren (%n)</numerusform>
            <numerusform>Alle %n Geräte gleichzeitig aktualisieren</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>Zu aktualisierendes Gerät:</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>Zu aktualisierendes Gerät</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1: Update-Fortschritt %2&#xa0;%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>Geprüft</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>Geschrieben, konnte aber zur Prüfung nicht zurückgelesen werden.</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>Die zurückgelesene Firmware weicht an Adresse %1 von der Datei ab.</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>Gesamten Speicher löschen</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>Zuerst wird der gesamte Flash-Speicher gelöscht; das dauert länger.</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>Details ausblenden</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>Das Gerät hat sich während des Updates vom USB-Bus getrennt.</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>Prüfen Sie das Kabel, versetzen Sie das Gerät wieder in den Bootloader-Modus und klicken Sie auf „Erneut versuchen“. Bis ein Update abgeschlossen ist, bleibt seine Firmware unvollständig.</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>Es wurden mehrere Geräte gefunden, aber keines ausgewählt.</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>Wählen Sie das zu aktualisierende Gerät aus oder trennen Sie die anderen und klicken Sie auf „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>Die TolvekStation PRO wurde am USB-Bus nicht gefunden.</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>Schließen Sie sie im Bootloader-Modus an und klicken Sie auf „Erneut versuchen“, sobald die Statuszeile sie als erkannt meldet.</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>Dieser Benutzer darf nicht auf die TolvekStation PRO zugreifen.</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>Installieren Sie die udev-Regel wie im Hinweis unten beschrieben, schließen Sie das Gerät wieder an und klicken Sie auf „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>Die TolvekStation PRO antwortet nicht mehr.</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>Trennen Sie sie vom Computer, versetzen Sie sie wieder in den Bootloader-Modus und klicken Sie auf „Erneut versuchen“.</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>Das Gerät hat das Löschen einer Seite seines Flash-Speichers verweigert.</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>Klicken Sie auf „Erneut versuchen“. Schlägt es wieder fehl, aktivieren Sie „Gesamten Speicher löschen“ und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>Das Gerät hat das Schreiben einer Seite seines Flash-Speichers verweigert.</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>Die Firmware-Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>Prüfen Sie, ob die Datei noch vorhanden und lesbar ist, oder wählen Sie sie erneut aus.</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>Diese Datei kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>Prüfen Sie diese Datei, bevor Sie sie schreiben.</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>Trotzdem schreiben</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>Pfad des Update-Protokolls</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1: %2&#xa0;% abgeschlossen (%3&#xa0;Bytes)</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1&#xa0;% abgeschlossen (%2&#xa0;Bytes)</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>Update-Fortschritt: %1&#xa0;%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>An USB-Port %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>Öffnen fehlgeschlagen (%1). Trennen Sie das Gerät und schließen Sie es wieder an.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>Diese Datei ist für die TolvekStation PRO nicht geeignet.</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>Wählen Sie das für sie bestimmte Firmware-Image aus.</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>Das Update wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>Klicken Sie auf „Erneut versuchen“. Unter „Details“ sehen Sie, was das Gerät geantwortet hat.</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>Die Datei %1 ist nicht mehr vorhanden. Wählen Sie sie erneut aus.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 ist ein Ordner, keine Firmware-Datei.</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 ist keine reguläre Datei und kann daher kein Firmware-Image sein.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>Die Datei %1 kann nicht gelesen werden (%2). Prüfen Sie ihre Berechtigungen oder kopieren Sie sie an einen Ort, den dieser Benutzer lesen kann.</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>Die Datei %1 ist leer: Es gibt nichts zu schreiben.</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>Die Datei %1 ist zu groß für die TolvekStation PRO: %2&#xa0;Bytes, es passen aber höchstens %3. Ein größeres Image würde in die Seite der Erfolgsmarkierung bei %4 hineinreichen.</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>Die Datei ist nur %n Byte lang, zu kurz für die Vektortabelle, mit der jede Firmware beginnt.</numerusform>
            <numerusform>Die Datei ist nur %n&#xa0;Bytes lang, zu kurz für die Vektortabelle, mit der jede Firmware beginnt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>Das erste Wort der Datei, %1, ist kein Stackpointer im RAM des Geräts (%2 bis %3).</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>Das zweite Wort der Datei, %1, ist keine Reset-Adresse im Flash-Speicher des Geräts (ungerade Adresse von %2 bis %3).</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>Die Datei %1 kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 ist eine DfuSe-Datei, ein Container mit eigenen Adressangaben. Der Updater schreibt nur Roh-Images: Wählen Sie das rohe .bin-Image aus.</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>Die Datei endet mit einem DFU-Suffix. Der Updater schreibt Roh-Images: Er lässt das Suffix weg und schreibt den Rest unverändert.</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>Dieser Benutzer darf nicht auf das Gerät zugreifen. Die udev-Regel
%1
ist in %2 installiert: Trennen Sie das Gerät und schließen Sie es wieder an.
Die Regel gilt für den an diesem Computer angemeldeten Benutzer, nicht für Fernanmeldungen. Der Updater braucht nie root-Rechte.</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>Dieser Benutzer darf nicht auf das Gerät zugreifen: Die udev-Regel
%1
ist nicht dort installiert, wo udev sie liest. Installieren Sie sie mit
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
Trennen Sie danach das Gerät und schließen Sie es wieder an. Der Updater braucht nie root-Rechte.</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (nicht lesbar)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2&#xa0;Bytes)</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>Schritt %1 von %2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>Löschen des gesamten Speichers</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>Speichern der Erfolgsmarkierung</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>Alle %1 Schritte abgeschlossen</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>In Schritt %1 von %2 abgebrochen: %3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1: %2 · %3&#xa0;% abgeschlossen · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>Alle %1 Schritte abgeschlossen, aber das Gerät enthält die Datei nicht</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>Alle %1 Schritte abgeschlossen, Prüfung: Firmware wird zurückgelesen · %L2&#xa0;% abgeschlossen · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>Restzeit wird geschätzt</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>fast fertig</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>noch etwa %1&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>noch etwa %1&#xa0;min %2&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1&#xa0;min</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>Speichern der Erfolgsmarkierung (feste Pause von 2 s vor dem Schreiben)</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>Speichern der Erfolgsmarkierung (feste Pause von 2 s vor der Bestätigung)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>TolvekStation PRO Firmware-Updater v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>Firmware wird aktualisiert...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>Geschriebene Daten werden geprüft…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>Update abgeschlossen! Bitte schalten Sie das Gerät aus und wieder ein.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Firmware-Update starten</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>firmware.bin auswählen</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>Die TolvekStation PRO ist jetzt verbunden.</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>Ein Update läuft. Wenn Sie jetzt schließen, bleibt das Gerät halb beschrieben: Bitte warten Sie, bis es beendet ist.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>Die TolvekStation PRO ist verbunden, kann aber noch nicht geöffnet werden: Das Update kann beginnen, sobald Sie den Hinweis unten befolgt haben.</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>Schließen Sie zuerst die TolvekStation PRO im Bootloader-Modus an: Das Update kann beginnen, sobald sie erkannt ist.</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Firmware-Datei auswählen</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Firmware-Dateien (*.bin)</translation>
    </message>
</context>
</TS>
