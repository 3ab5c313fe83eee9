<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>Escolher outro arquivo</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>Abrir o log da atualização</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>O log da atualização está aqui:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>Grava um novo firmware em um TolvekStation PRO pelo seu bootloader USB DFU.
Sem opções, abre a janela do atualizador; zimflash(1) faz o mesmo pela linha de comando.</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>A imagem de firmware a escolher ao iniciar (um arquivo *.bin bruto).</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>Dispositivo DFU: Não detectado</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>Dispositivo DFU: Sem acesso aos dispositivos USB</translation>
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
        <translation>Dispositivo DFU: Detectado</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>Dispositivo DFU: Conectado, mas não pode ser aberto</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>Falha ao gravar o firmware. Código de erro: %1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>Falha na verificação do firmware no endereço %1</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>O firmware relido do dispositivo é diferente do arquivo.</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>Ainda não desligue e religue o dispositivo: ele iniciaria um firmware diferente do que você escolheu. Grave o arquivo mais uma vez.</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>Verificado: o dispositivo contém a imagem e o marcador de sucesso.</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>Não foi possível verificar a atualização: o dispositivo não permitiu que o atualizador relesse a memória flash. A atualização em si terminou sem erros.</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>Atualização bem-sucedida! Desligue e religue o dispositivo.</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>Dispositivo reiniciado com sucesso!</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>Falha ao reiniciar o dispositivo. Código de erro: %1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Apagando toda a memória...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>Memória apagada com sucesso! Agora você pode gravar o firmware no dispositivo.</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>Falha ao apagar a memória. Código de erro: %1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>Clique em “Tentar novamente” para atualizar de novo os que falharam: os verificados ficam como estão.</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>Verificado: todos os dispositivos contêm a imagem e o marcador de sucesso.</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>Falha ao gravar o firmware em %1 de %2 dispositivos</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>Os outros dispositivos estão verificados.</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>Não foi possível verificar %1 de %2 dispositivos: eles não permitiram que o atualizador relesse a memória flash.</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>O que o mecanismo informou</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>Como obter acesso ao dispositivo</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>Atualizar todos os dispositivos de uma vez (%n)</numerusform>
            <numerusform>Atualizar os %n dispositivos de uma vez</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>Dispositivo a atualizar:</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>Dispositivo a atualizar</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1: progresso da atualização %2%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalhes</translation>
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
        <translation>Gravado, mas não foi possível relê-lo para verificação.</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>O firmware relido é diferente do arquivo no endereço %1.</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>Apagar toda a memória</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>Toda a memória flash é apagada antes, o que leva mais tempo.</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>Ocultar detalhes</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalhes</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>O dispositivo se desconectou do barramento USB durante a atualização.</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>Verifique o cabo, coloque o dispositivo de volta no modo bootloader e clique em “Tentar novamente”. O firmware dele fica incompleto até que uma atualização termine.</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>Vários dispositivos foram encontrados e nenhum foi selecionado.</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>Selecione o dispositivo a atualizar ou desconecte os outros e clique em “Tentar novamente”.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>O TolvekStation PRO não foi encontrado no barramento USB.</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>Conecte-o no modo bootloader e clique em “Tentar novamente” quando a linha de status indicar que ele foi detectado.</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>Este usuário não tem permissão para abrir o TolvekStation PRO.</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>Instale a regra udev conforme as instruções abaixo, conecte o dispositivo novamente e clique em “Tentar novamente”.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>O TolvekStation PRO parou de responder.</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>Desconecte-o, coloque-o de volta no modo bootloader e clique em “Tentar novamente”.</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>O dispositivo se recusou a apagar uma página da memória flash.</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>Clique em “Tentar novamente”. Se falhar de novo, ative “Apagar toda a memória” e tente mais uma vez.</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>O dispositivo se recusou a gravar uma página da memória flash.</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>Não foi possível ler o arquivo de firmware.</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>Verifique se o arquivo ainda existe e pode ser lido, ou escolha-o novamente.</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>Este arquivo não pode ser gravado.</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>Verifique este arquivo antes de gravá-lo.</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>Gravar mesmo assim</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>Caminho do log da atualização</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1: %2% concluído (%3&#xa0;bytes)</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1% concluído (%2&#xa0;bytes)</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>Progresso da atualização: %1%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>Número de série %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>Na porta USB %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>Falha ao abrir o dispositivo (%1). Desconecte-o e conecte-o novamente.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>O TolvekStation PRO não aceita este arquivo.</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>Escolha a imagem de firmware feita para ele.</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>A atualização não foi concluída.</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>Clique em “Tentar novamente”. Os detalhes abaixo mostram o que o dispositivo respondeu.</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>O arquivo %1 não existe mais. Escolha-o novamente.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 é uma pasta, não um arquivo de firmware.</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 não é um arquivo comum, portanto não pode ser uma imagem de firmware.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>Não é possível ler o arquivo %1 (%2). Verifique as permissões dele ou copie-o para um local que este usuário possa ler.</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>O arquivo %1 está vazio: não há nada para gravar.</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>O arquivo %1 é grande demais para o TolvekStation PRO: %2&#xa0;bytes, mas cabem no máximo %3. Uma imagem maior invadiria a página do marcador de sucesso em %4.</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>O arquivo tem apenas %n&#xa0;byte, curto demais para conter a tabela de vetores com que o firmware começa.</numerusform>
            <numerusform>O arquivo tem apenas %n&#xa0;bytes, curto demais para conter a tabela de vetores com que o firmware começa.</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>A primeira palavra, %1, não é um ponteiro de pilha dentro da RAM do dispositivo (%2 a %3).</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>A segunda palavra, %1, não é um endereço de reset na memória flash do dispositivo (um endereço ímpar de %2 a %3).</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>Não é possível ler o arquivo %1 (%2).</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 é um arquivo DfuSe, um contêiner que define os próprios endereços. O atualizador grava apenas imagens brutas: escolha a imagem .bin bruta.</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>O arquivo termina com um sufixo DFU. O atualizador grava imagens brutas: ele descarta o sufixo e grava o restante como está.</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>Este usuário não tem permissão para abri-lo. A regra udev
%1
está instalada em %2: desconecte o dispositivo e conecte-o novamente.
A regra dá acesso ao usuário que fez login neste computador, não a um login remoto. O atualizador nunca precisa de root.</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>Este usuário não tem permissão para abri-lo: a regra udev
%1
não está instalada onde o udev a procura. Instale-a com
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
e depois desconecte o dispositivo e conecte-o novamente. O atualizador nunca precisa de root.</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (não pode ser lido)</translation>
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
        <translation>Etapa %1 de %2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Apagando</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>Apagando toda a memória</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Gravando</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>Salvando o marcador de sucesso</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>Todas as %1 etapas concluídas</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>Interrompido na etapa %1 de %2: %3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1: %2 · %3% concluído · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>Todas as %1 etapas concluídas, mas o dispositivo não contém o arquivo</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>Todas as %1 etapas concluídas, verificando: relendo o firmware · %L2% concluído · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>estimando o tempo restante</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>quase pronto</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>cerca de %1&#xa0;s restantes</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>cerca de %1&#xa0;min %2&#xa0;s restantes</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>cerca de %1&#xa0;min restantes</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>Salvando o marcador de sucesso (pausa fixa de 2 s antes da gravação)</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>Salvando o marcador de sucesso (pausa fixa de 2 s antes da confirmação)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>Atualizador de firmware do TolvekStation PRO v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>Atualizando o firmware...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>Verificando o que foi gravado…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>Atualização concluída! Desligue e religue o dispositivo.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Recomeçar</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Iniciar atualização</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>Localizar firmware.bin</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>O TolvekStation PRO agora está conectado.</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>Uma atualização está em andamento. Fechar agora deixaria o dispositivo gravado pela metade: aguarde até que ela termine.</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>O TolvekStation PRO está conectado, mas ainda não pode ser aberto: a atualização poderá começar depois que você seguir as instruções abaixo.</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>Primeiro conecte o TolvekStation PRO no modo bootloader: a atualização poderá começar assim que ele for detectado.</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>Escolha um arquivo de firmware</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Arquivos de firmware (*.bin)</translation>
    </message>
</context>
</TS>
