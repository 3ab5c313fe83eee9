<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>Scegli un altro file</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>Apri il registro dell&apos;aggiornamento</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>Il registro dell&apos;aggiornamento si trova qui:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>Scrive un nuovo firmware in una TolvekStation PRO tramite il suo bootloader USB DFU.
Senza opzioni apre la finestra del programma di aggiornamento; zimflash(1) fa lo stesso dalla riga di comando.</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>L&apos;immagine firmware da selezionare all&apos;avvio (un file *.bin grezzo).</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>Dispositivo DFU: non rilevato</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>Dispositivo DFU: impossibile accedere ai dispositivi USB</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>Dispositivo DFU: rilevata %n TolvekStation PRO</numerusform>
            <numerusform>Dispositivo DFU: rilevate %n TolvekStation PRO</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>Dispositivo DFU: rilevato</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>Dispositivo DFU: collegato, ma impossibile aprirlo</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>Programmazione del firmware non riuscita. Codice di errore: %1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>Verifica del firmware non riuscita all&apos;indirizzo %1</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>Il firmware riletto dal dispositivo è diverso dal file.</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>Per ora non spegnere e riaccendere il dispositivo: avvierebbe un firmware diverso da quello scelto. Scrivi di nuovo il file.</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>Verificato: il dispositivo contiene l&apos;immagine e il flag di riuscita.</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>Impossibile verificare l&apos;aggiornamento: il dispositivo non ha permesso al programma di aggiornamento di rileggerne la memoria flash. L&apos;aggiornamento in sé è terminato senza errori.</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Aggiornamento riuscito! Spegni e riaccendi il dispositivo.</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Riavvio del dispositivo riuscito!</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Riavvio del dispositivo non riuscito. Codice di errore: %1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Cancellazione di tutta la memoria...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Cancellazione della memoria riuscita! Ora puoi programmare il dispositivo.</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>Cancellazione della memoria non riuscita. Codice di errore: %1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>Fai clic su Riprova per aggiornare di nuovo i dispositivi non riusciti: quelli verificati restano come sono.</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>Verificato: ogni dispositivo contiene l&apos;immagine e il flag di riuscita.</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>Programmazione del firmware non riuscita su %1 di %2 dispositivi</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>Gli altri dispositivi sono verificati.</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>Impossibile verificare %1 di %2 dispositivi: non hanno permesso al programma di aggiornamento di rileggerne la memoria flash.</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>Cosa ha riportato il motore DFU</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>Come ottenere l&apos;accesso al dispositivo</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>Aggiorna tutti i dispositivi insieme (%n)</numerusform>
            <numerusform>Aggiorna tutti i %n dispositivi insieme</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>Dispositivo da aggiornare:</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>Dispositivo da aggiornare</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1: avanzamento dell&apos;aggiornamento %2%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Dettagli</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>Verificato</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>Scritto, ma non è stato possibile rileggerlo per verificarlo.</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>Il firmware riletto è diverso dal file all&apos;indirizzo %1.</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>Cancella tutta la memoria</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>Prima viene cancellata l&apos;intera memoria flash, il che richiede più tempo.</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>Nascondi dettagli</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Dettagli</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>Il dispositivo si è scollegato dal bus USB durante l&apos;aggiornamento.</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>Controlla il cavo, riporta il dispositivo in modalità bootloader e fai clic su Riprova. Il suo firmware resta incompleto finché un aggiornamento non termina.</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>Sono stati trovati più dispositivi e non ne è stato scelto nessuno.</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>Scegli il dispositivo da aggiornare, oppure scollega gli altri, e fai clic su Riprova.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>La TolvekStation PRO non è stata trovata sul bus USB.</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>Collegala in modalità bootloader e fai clic su Riprova quando la riga di stato indica che è stata rilevata.</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>Questo utente non ha i permessi per aprire la TolvekStation PRO.</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>Installa la regola udev seguendo le istruzioni qui sotto, ricollega il dispositivo e fai clic su Riprova.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>La TolvekStation PRO ha smesso di rispondere.</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>Scollegala, riportala in modalità bootloader e fai clic su Riprova.</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>Il dispositivo ha rifiutato di cancellare una pagina della sua memoria flash.</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>Fai clic su Riprova. Se l&apos;errore si ripete, attiva «Cancella tutta la memoria» e prova ancora una volta.</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>Il dispositivo ha rifiutato di scrivere una pagina della sua memoria flash.</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>Impossibile leggere il file firmware.</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>Controlla che il file esista ancora e sia leggibile, oppure sceglilo di nuovo.</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>Questo file non può essere scritto.</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>Controlla questo file prima di scriverlo.</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>Scrivilo comunque</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>Percorso del registro dell&apos;aggiornamento</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1: %2% completato (%3&#xa0;byte)</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1% completato (%2&#xa0;byte)</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>Avanzamento dell&apos;aggiornamento: %1%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>Numero di serie %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>Sulla porta USB %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>Apertura non riuscita (%1). Scollega il dispositivo e ricollegalo.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>La TolvekStation PRO non può accettare questo file.</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>Scegli l&apos;immagine firmware destinata a questo dispositivo.</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>L&apos;aggiornamento non è stato completato.</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>Fai clic su Riprova. I dettagli qui sotto mostrano che cosa ha risposto il dispositivo.</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>Il file %1 non esiste più. Sceglilo di nuovo.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 è una cartella, non un file firmware.</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 non è un file normale, quindi non può essere un&apos;immagine firmware.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>Impossibile leggere il file %1 (%2). Controllane i permessi o copialo in una posizione che questo utente può leggere.</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>Il file %1 è vuoto: non c&apos;è nulla da scrivere.</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>Il file %1 è troppo grande per la TolvekStation PRO: %2&#xa0;byte, mentre ne entrano al massimo %3. Un&apos;immagine più grande invaderebbe la pagina del flag di riuscita all&apos;indirizzo %4.</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>È lungo solo %n byte: troppo corto per contenere la tabella dei vettori con cui inizia un firmware.</numerusform>
            <numerusform>È lungo solo %n byte: troppo corto per contenere la tabella dei vettori con cui inizia un firmware.</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>La prima parola del file, %1, non è uno stack pointer nella RAM del dispositivo (da %2 a %3).</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>La seconda parola, %1, non è un indirizzo di reset nella memoria flash del dispositivo (un indirizzo dispari da %2 a %3).</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>Impossibile leggere il file %1 (%2).</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 è un file DfuSe, un contenitore che indica i propri indirizzi. Il programma di aggiornamento scrive solo immagini grezze: scegli l&apos;immagine .bin grezza.</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>Termina con un suffisso DFU. Il programma di aggiornamento scrive immagini grezze: omette il suffisso e scrive il resto così com&apos;è.</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>Questo utente non ha i permessi per aprirlo. La regola udev
%1
è installata in %2: scollega il dispositivo e ricollegalo.
La regola dà accesso all&apos;utente collegato a questo computer, non a chi accede da remoto. Il programma di aggiornamento non richiede mai i permessi di root.</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>Questo utente non ha i permessi per aprirlo: la regola udev
%1
non è installata dove udev la legge. Installala con
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
poi scollega il dispositivo e ricollegalo. Il programma di aggiornamento non richiede mai i permessi di root.</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (non leggibile)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2&#xa0;byte)</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>Fase %1 di %2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Cancellazione</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>Cancellazione di tutta la memoria</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Scrittura</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>Salvataggio del flag di riuscita</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>Tutte le %1 fasi completate</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>Interrotto alla fase %1 di %2: %3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1: %2 · %3% completato · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>Tutte le %1 fasi completate, ma il dispositivo non contiene il file</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>Tutte le %1 fasi completate, verifica: rilettura del firmware · %L2% completato · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>calcolo del tempo rimanente</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>quasi finito</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>mancano circa %1&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>mancano circa %1&#xa0;min %2&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>mancano circa %1&#xa0;min</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>Salvataggio del flag di riuscita (pausa fissa di 2 s prima della scrittura)</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>Salvataggio del flag di riuscita (pausa fissa di 2 s prima della conferma)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>Aggiornamento firmware TolvekStation PRO v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>Aggiornamento del firmware in corso...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>Verifica dei dati scritti…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>Aggiornamento completato! Spegni e riaccendi il dispositivo.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Ricomincia</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Avvia aggiornamento firmware</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>Cerca firmware.bin</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>La TolvekStation PRO è ora collegata.</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>È in corso un aggiornamento. Chiudendo ora, il dispositivo resterebbe scritto a metà: attendi che sia terminato.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>La TolvekStation PRO è collegata, ma non può ancora essere aperta: l&apos;aggiornamento potrà iniziare dopo che avrai seguito le istruzioni qui sotto.</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>Prima collega la TolvekStation PRO in modalità bootloader: l&apos;aggiornamento potrà iniziare non appena verrà rilevata.</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Scegli un file firmware</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>File firmware (*.bin)</translation>
    </message>
</context>
</TS>
