<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>Choisir un autre fichier</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>Ouvrir le journal de mise à jour</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>Le journal de mise à jour se trouve ici&#xa0;:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>Écrit un nouveau micrologiciel dans une TolvekStation PRO via son chargeur d’amorçage USB DFU.
Sans option, ouvre la fenêtre de l’outil de mise à jour&#xa0;; zimflash(1) fait de même en ligne de commande.</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>Image de micrologiciel à choisir au démarrage (un fichier *.bin brut).</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>Appareil DFU&#xa0;: non détecté</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>Appareil DFU&#xa0;: impossible d’accéder aux périphériques USB</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>Appareil DFU&#xa0;: %n appareil TolvekStation PRO détecté</numerusform>
            <numerusform>Appareil DFU&#xa0;: %n appareils TolvekStation PRO détectés</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>Appareil DFU&#xa0;: détecté</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>Appareil DFU&#xa0;: connecté, mais impossible à ouvrir</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>Échec de la programmation du micrologiciel, code d’erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>Échec de la vérification du micrologiciel à l’adresse %1</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>Le micrologiciel relu dans l’appareil diffère du fichier.</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>N’éteignez pas encore l’appareil&#xa0;: en le rallumant, vous lanceriez un micrologiciel autre que celui que vous avez choisi. Écrivez de nouveau le fichier.</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>Vérifié&#xa0;: l’appareil contient l’image et l’indicateur de réussite.</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>La mise à jour n’a pas pu être vérifiée&#xa0;: l’appareil n’a pas laissé l’outil de mise à jour relire sa mémoire flash. La mise à jour elle-même s’est terminée sans erreur.</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Mise à jour réussie&#xa0;! Veuillez éteindre puis rallumer votre appareil.</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Redémarrage de l’appareil réussi&#xa0;!</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Échec du redémarrage de l’appareil, code d’erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Effacement de toute la mémoire...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Effacement de la mémoire réussi&#xa0;! Vous pouvez maintenant programmer l’appareil.</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>Échec de l’effacement de la mémoire, code d’erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>Cliquez sur Réessayer pour relancer la mise à jour des appareils en échec&#xa0;: les appareils vérifiés ne sont pas modifiés.</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>Vérifié&#xa0;: chaque appareil contient l’image et l’indicateur de réussite.</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>Échec de la programmation du micrologiciel sur %1 des %2 appareils</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>Les autres appareils sont vérifiés.</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>Vérification impossible pour %1 des %2 appareils&#xa0;: ils n’ont pas laissé l’outil de mise à jour relire leur mémoire flash.</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>Ce que le moteur a signalé</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>Comment accéder à l’appareil</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>Mettre à jour tous les appareils en même temps (%n)</numerusform>
            <numerusform>Mettre à jour les %n appareils en même temps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>Appareil à mettre à jour&#xa0;:</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>Appareil à mettre à jour</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1&#xa0;: progression de la mise à jour %2&#xa0;%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>Vérifié</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>Écrit, mais il n’a pas pu être relu pour vérification.</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>Le micrologiciel relu diffère du fichier à l’adresse %1.</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>Effacer toute la mémoire</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>Toute la mémoire flash est d’abord effacée, ce qui prend plus de temps.</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>Masquer les détails</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>L’appareil s’est déconnecté du bus USB pendant la mise à jour.</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>Vérifiez le câble, remettez l’appareil en mode chargeur d’amorçage et cliquez sur Réessayer. Son micrologiciel restera incomplet tant qu’une mise à jour n’aura pas abouti.</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>Plusieurs appareils ont été trouvés, mais aucun n’a été sélectionné.</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>Sélectionnez l’appareil à mettre à jour ou débranchez les autres, puis cliquez sur Réessayer.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>La TolvekStation PRO est introuvable sur le bus USB.</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>Connectez-la en mode chargeur d’amorçage, puis cliquez sur Réessayer dès que la ligne d’état indique qu’elle est détectée.</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>Cet utilisateur n’est pas autorisé à ouvrir la TolvekStation PRO.</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>Installez la règle udev en suivant les indications ci-dessous, rebranchez l’appareil, puis cliquez sur Réessayer.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>La TolvekStation PRO ne répond plus.</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>Débranchez-la, remettez-la en mode chargeur d’amorçage et cliquez sur Réessayer.</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>L’appareil a refusé d’effacer une page de sa mémoire flash.</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>Cliquez sur Réessayer. En cas de nouvel échec, activez «&#xa0;Effacer toute la mémoire&#xa0;» et réessayez.</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>L’appareil a refusé d’écrire une page de sa mémoire flash.</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>Le fichier de micrologiciel n’a pas pu être lu.</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>Vérifiez que le fichier existe toujours et qu’il est lisible, ou choisissez-le de nouveau.</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>Ce fichier ne peut pas être écrit dans l’appareil.</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>Vérifiez ce fichier avant de l’écrire dans l’appareil.</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>L’écrire quand même</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>Chemin du journal de mise à jour</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1&#xa0;: %2&#xa0;% terminé (%3&#xa0;octets)</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1&#xa0;% terminé (%2&#xa0;octets)</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>Progression de la mise à jour&#xa0;: %1&#xa0;%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>Numéro de série %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>Sur le port USB %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>Échec de l’ouverture (%1). Débranchez l’appareil, puis rebranchez-le.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>La TolvekStation PRO ne peut pas accepter ce fichier.</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>Choisissez l’image de micrologiciel conçue pour elle.</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>La mise à jour n’a pas abouti.</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>Cliquez sur Réessayer. Les détails ci-dessous indiquent ce que l’appareil a répondu.</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>Le fichier %1 est introuvable. Choisissez-le de nouveau.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 est un dossier, pas un fichier de micrologiciel.</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 n’est pas un fichier ordinaire&#xa0;; il ne peut donc pas s’agir d’une image de micrologiciel.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>Impossible de lire le fichier %1 (%2). Vérifiez ses autorisations ou copiez-le à un emplacement que cet utilisateur peut lire.</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>Le fichier %1 est vide&#xa0;: il n’y a rien à écrire.</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>Le fichier %1 est trop volumineux pour la TolvekStation PRO&#xa0;: %2&#xa0;octets, pour %3 au maximum. Une image plus grande empiéterait sur la page de l’indicateur de réussite, à l’adresse %4.</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>Il ne fait que %n&#xa0;octet, trop peu pour contenir la table des vecteurs par laquelle commence tout micrologiciel.</numerusform>
            <numerusform>Il ne fait que %n&#xa0;octets, trop peu pour contenir la table des vecteurs par laquelle commence tout micrologiciel.</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>Son premier mot, %1, n’est pas un pointeur de pile situé dans la RAM de l’appareil (de %2 à %3).</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>Son deuxième mot, %1, n’est pas une adresse de réinitialisation dans la mémoire flash de l’appareil (une adresse impaire de %2 à %3).</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>Impossible de lire le fichier %1 (%2).</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 est un fichier DfuSe, un conteneur qui indique ses propres adresses. L’outil de mise à jour n’écrit que des images brutes&#xa0;: choisissez l’image .bin brute.</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>Il se termine par un suffixe DFU. L’outil de mise à jour écrit des images brutes&#xa0;: il ignore ce suffixe et écrit le reste tel quel.</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>Cet utilisateur n’est pas autorisé à l’ouvrir. La règle udev
%1
est installée dans %2&#xa0;: débranchez l’appareil, puis rebranchez-le.
La règle donne accès à l’utilisateur connecté sur cet ordinateur, pas à une session à distance. L’outil de mise à jour n’a jamais besoin des droits root.</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>Cet utilisateur n’est pas autorisé à l’ouvrir&#xa0;: la règle udev
%1
n’est pas installée là où udev la lit. Installez-la avec
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
puis débranchez l’appareil et rebranchez-le. L’outil de mise à jour n’a jamais besoin des droits root.</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (illisible)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2&#xa0;octets)</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>Étape %1 sur %2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>effacement</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>effacement de toute la mémoire</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>écriture</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>enregistrement de l’indicateur de réussite</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>Les %1 étapes sont terminées</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>Arrêt à l’étape %1 sur %2&#xa0;: %3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1&#xa0;: %2 · %3&#xa0;% terminé · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>Les %1 étapes sont terminées, mais l’appareil ne contient pas le fichier</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>Les %1 étapes sont terminées, vérification&#xa0;: relecture du micrologiciel · %L2&#xa0;% terminé · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>estimation du temps restant</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>presque terminé</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>environ %1&#xa0;s restantes</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>environ %1&#xa0;min %2&#xa0;s restantes</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>environ %1&#xa0;min restantes</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>enregistrement de l’indicateur de réussite (pause fixe de 2&#xa0;s avant son écriture)</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>enregistrement de l’indicateur de réussite (pause fixe de 2&#xa0;s avant sa confirmation)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>Outil de mise à jour du micrologiciel TolvekStation PRO v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>Mise à jour du micrologiciel...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>Vérification des données écrites…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>Mise à jour terminée&#xa0;! Veuillez éteindre puis rallumer votre appareil.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Lancer la mise à jour</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>Choisir firmware.bin</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>La TolvekStation PRO est maintenant connectée.</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>Une mise à jour est en cours. Fermer maintenant laisserait l’appareil partiellement programmé&#xa0;: veuillez attendre la fin de la mise à jour.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>La TolvekStation PRO est connectée, mais ne peut pas encore être ouverte&#xa0;: la mise à jour pourra démarrer une fois les indications ci-dessous suivies.</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>Connectez d’abord la TolvekStation PRO en mode chargeur d’amorçage&#xa0;: la mise à jour pourra démarrer dès qu’elle sera détectée.</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Choisir un fichier de micrologiciel</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Fichiers de micrologiciel (*.bin)</translation>
    </message>
</context>
</TS>
