<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>Elegir otro archivo</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>Abrir el registro de la actualización</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>El registro de la actualización está aquí:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>Escribe un firmware nuevo en un TolvekStation PRO a través de su cargador de arranque DFU por USB.
Sin opciones, abre la ventana del actualizador; zimflash(1) hace lo mismo desde la línea de comandos.</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>La imagen de firmware que se elige al iniciar (un archivo *.bin sin formato).</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>Dispositivo DFU: no detectado</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>Dispositivo DFU: no se puede acceder a los dispositivos USB</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>Dispositivo DFU: %n dispositivo TolvekStation PRO detectado</numerusform>
            <numerusform>Dispositivo DFU: %n dispositivos TolvekStation PRO detectados</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>Dispositivo DFU: detectado</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>Dispositivo DFU: conectado, pero no se puede abrir</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>La programación del firmware falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>La verificación del firmware falló en la dirección %1</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>El firmware leído del dispositivo no coincide con el archivo.</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>No apague y vuelva a encender el dispositivo todavía: arrancaría un firmware que no es el que eligió. Vuelva a escribir el archivo.</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>Verificado: el dispositivo contiene la imagen y el indicador de éxito.</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>No se pudo verificar la actualización: el dispositivo no permitió al actualizador volver a leer su memoria flash. La actualización en sí terminó sin errores.</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>¡Actualización correcta! Apague y vuelva a encender el dispositivo.</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>¡Dispositivo reiniciado correctamente!</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>El reinicio del dispositivo falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Borrando toda la memoria...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>¡Memoria borrada correctamente! Ya puede programar el dispositivo.</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>El borrado de la memoria falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>Haga clic en Reintentar para volver a actualizar los que fallaron: los verificados se quedan como están.</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>Verificado: todos los dispositivos contienen la imagen y el indicador de éxito.</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>La programación del firmware falló en %1 de %2 dispositivos</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>Los demás dispositivos están verificados.</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>No se pudieron verificar %1 de %2 dispositivos: no permitieron al actualizador volver a leer su memoria flash.</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>Lo que informó el motor</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>Cómo obtener acceso al dispositivo</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>Actualizar todos los dispositivos a la vez (%n)</numerusform>
            <numerusform>Actualizar los %n dispositivos a la vez</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>Dispositivo que actualizar:</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>Dispositivo que actualizar</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1: progreso de la actualización %2&#xa0;%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalles</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>Verificado</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>Escrito, pero no se pudo volver a leer para verificarlo.</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>El firmware leído no coincide con el archivo en la dirección %1.</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>Borrar toda la memoria</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>Primero se borra toda la memoria flash, lo que tarda más.</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>Ocultar detalles</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalles</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>El dispositivo se desconectó del bus USB durante la actualización.</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>Revise el cable, vuelva a poner el dispositivo en modo de cargador de arranque y haga clic en Reintentar. Su firmware estará incompleto hasta que termine una actualización.</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>Se encontraron varios dispositivos y no se eligió ninguno.</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>Elija el dispositivo que desea actualizar, o desconecte los demás, y haga clic en Reintentar.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>No se encontró el TolvekStation PRO en el bus USB.</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>Conéctelo en modo de cargador de arranque y haga clic en Reintentar cuando la línea de estado indique que se ha detectado.</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>Este usuario no tiene permiso para abrir el TolvekStation PRO.</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>Instale la regla udev como indican las instrucciones de abajo, vuelva a conectar el dispositivo y haga clic en Reintentar.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>El TolvekStation PRO dejó de responder.</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>Desconéctelo, vuelva a ponerlo en modo de cargador de arranque y haga clic en Reintentar.</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>El dispositivo se negó a borrar una página de su memoria flash.</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>Haga clic en Reintentar. Si vuelve a fallar, active «Borrar toda la memoria» e inténtelo una vez más.</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>El dispositivo se negó a escribir una página de su memoria flash.</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>No se pudo leer el archivo de firmware.</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>Compruebe que el archivo sigue ahí y se puede leer, o vuelva a elegirlo.</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>Este archivo no se puede escribir en el dispositivo.</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>Revise este archivo antes de escribirlo.</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>Escribirlo de todos modos</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>Ruta del registro de la actualización</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1: %2&#xa0;% completado (%3&#xa0;bytes)</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1&#xa0;% completado (%2&#xa0;bytes)</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>Progreso de la actualización: %1&#xa0;%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>Número de serie %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>En el puerto USB %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>No se pudo abrir (%1). Desconecte el dispositivo y vuelva a conectarlo.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>El TolvekStation PRO no admite este archivo.</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>Elija la imagen de firmware destinada a este dispositivo.</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>La actualización no terminó.</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>Haga clic en Reintentar. En Detalles, abajo, verá lo que respondió el dispositivo.</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>El archivo %1 ya no está disponible. Vuelva a elegirlo.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 es una carpeta, no un archivo de firmware.</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 no es un archivo normal, así que no puede ser una imagen de firmware.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>No se puede leer el archivo %1 (%2). Revise sus permisos o cópielo en una ubicación que este usuario pueda leer.</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>El archivo %1 está vacío: no hay nada que escribir.</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>El archivo %1 es demasiado grande para el TolvekStation PRO: %2&#xa0;bytes, cuando caben como máximo %3. Una imagen mayor invadiría la página del indicador de éxito en %4.</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>Solo tiene %n byte: es demasiado corto para empezar con la tabla de vectores con la que comienza el firmware.</numerusform>
            <numerusform>Solo tiene %n bytes: es demasiado corto para empezar con la tabla de vectores con la que comienza el firmware.</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>Su primera palabra, %1, no es un puntero de pila dentro de la RAM del dispositivo (de %2 a %3).</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>Su segunda palabra, %1, no es una dirección de reinicio en la memoria flash del dispositivo (una dirección impar de %2 a %3).</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>No se puede leer el archivo %1 (%2).</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 es un archivo DfuSe, un contenedor que indica sus propias direcciones. El actualizador solo escribe imágenes sin formato: elija la imagen .bin sin formato.</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>Termina con un sufijo DFU. El actualizador escribe imágenes sin formato: omite el sufijo y escribe el resto tal cual.</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>Este usuario no tiene permiso para abrirlo. La regla udev
%1
está instalada en %2: desconecte el dispositivo y vuelva a conectarlo.
La regla da acceso al usuario que tiene la sesión iniciada en este equipo, no a una sesión remota. El actualizador nunca necesita root.</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>Este usuario no tiene permiso para abrirlo: la regla udev
%1
no está instalada donde udev la lee. Instálela con
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
y después desconecte el dispositivo y vuelva a conectarlo. El actualizador nunca necesita root.</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (no se puede leer)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2&#xa0;bytes)</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>Paso %1 de %2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Borrando</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>Borrando toda la memoria</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Escribiendo</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>Guardando el indicador de éxito</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>Completados los %1 pasos</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>Detenido en el paso %1 de %2: %3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1: %2 · %3&#xa0;% completado · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>Completados los %1 pasos, pero el dispositivo no contiene el archivo</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>Completados los %1 pasos; comprobando: leyendo el firmware del dispositivo · %L2&#xa0;% completado · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>calculando el tiempo restante</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>casi terminado</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>quedan unos %1&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>quedan unos %1&#xa0;min %2&#xa0;s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>quedan unos %1&#xa0;min</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>Guardando el indicador de éxito (una pausa fija de 2 s antes de escribirlo)</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>Guardando el indicador de éxito (una pausa fija de 2 s antes de confirmarlo)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>Actualizador de firmware de TolvekStation PRO v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>Actualizando el firmware...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>Comprobando lo escrito…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>¡Actualización completada! Apague y vuelva a encender el dispositivo.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Volver al inicio</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Iniciar actualización del firmware</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>Buscar firmware.bin</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>El TolvekStation PRO ya está conectado.</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>Hay una actualización en curso. Si cierra ahora, el dispositivo quedará a medio escribir: espere a que termine.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>El TolvekStation PRO está conectado, pero aún no se puede abrir: la actualización podrá empezar cuando se sigan las instrucciones de abajo.</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>Primero conecte el TolvekStation PRO en modo de cargador de arranque: la actualización podrá empezar en cuanto se detecte.</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Elija un archivo de firmware</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Archivos de firmware (*.bin)</translation>
    </message>
</context>
</TS>
