<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>选择其他文件</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>打开更新日志</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>更新日志位于：</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>通过 USB DFU 引导加载程序将新固件写入 TolvekStation PRO。
不带选项时打开更新程序窗口；zimflash(1) 可在命令行中完成同样的操作。</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>启动时选定的固件镜像（原始 *.bin 文件）。</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFU 设备：未检测到</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>DFU 设备：无法访问 USB 设备</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>DFU 设备：检测到 %n 台 TolvekStation PRO</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFU 设备：已检测到</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>DFU 设备：已连接，但无法打开</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>固件烧录失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>固件校验失败，出错地址：%1</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>从设备回读的固件与文件不一致。</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>请暂勿将设备断电重启，否则设备将运行并非您所选的固件。请重新写入该文件。</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>校验通过：设备中已有该镜像和成功标志。</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>无法校验本次更新：设备不允许更新程序回读其闪存。更新本身已完成，未出现错误。</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>更新成功！请将设备断电重启。</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>设备重启成功！</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>设备重启失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>正在擦除全部存储器...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>存储器擦除成功！现在可以烧录设备了。</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>存储器擦除失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>请点击“重试”，再次更新失败的设备；已校验通过的设备将保持不变。</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>校验通过：每台设备中都已有该镜像和成功标志。</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>%2 台设备中有 %1 台固件烧录失败</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>其余设备均已校验通过。</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>%2 台设备中有 %1 台无法校验：这些设备不允许更新程序回读其闪存。</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>引擎报告的内容</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>如何获得设备的访问权限</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>同时更新全部 %n 台设备</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>要更新的设备：</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>要更新的设备</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1：更新进度 %2%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>校验通过</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>已写入，但无法回读以进行校验。</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>回读的固件与文件在地址 %1 处不一致。</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>擦除全部存储器</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>先擦除整个闪存，耗时更长。</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>隐藏详细信息</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>更新期间设备已从 USB 总线断开。</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>请检查数据线，让设备重新进入引导加载程序，然后点击“重试”。在更新完成之前，设备中的固件是不完整的。</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>找到多台设备，但未选择其中任何一台。</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>请选择要更新的设备或拔下其他设备，然后点击“重试”。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>在 USB 总线上未找到 TolvekStation PRO。</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>请在引导加载程序模式下连接设备，待状态行显示“已检测到”后点击“重试”。</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>当前用户无权打开 TolvekStation PRO。</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>请按下方提示安装 udev 规则，重新插入设备，然后点击“重试”。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>TolvekStation PRO 已停止响应。</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>请拔下设备，让其重新进入引导加载程序，然后点击“重试”。</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>设备拒绝擦除其闪存中的某一页。</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>请点击“重试”。如果仍然失败，请打开“擦除全部存储器”后再试一次。</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>设备拒绝写入其闪存中的某一页。</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>无法读取固件文件。</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>请检查该文件是否仍然存在且可读，或重新选择该文件。</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>此文件无法写入设备。</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>写入前请检查此文件。</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>仍然写入</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>更新日志路径</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1：已完成 %2%（%3 字节）</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>已完成 %1%（%2 字节）</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>更新进度：%1%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>序列号 %1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>位于 USB 端口 %1</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>打开设备失败（%1）。请拔下设备后重新插入。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>TolvekStation PRO 无法接受此文件。</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>请选择专为该设备制作的固件镜像。</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>更新未完成。</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>请点击“重试”。下方的“详细信息”中列出了设备的应答。</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>文件 %1 已不存在。请重新选择。</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>%1 是文件夹，不是固件文件。</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>%1 不是普通文件，因此不可能是固件镜像。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>无法读取文件 %1（%2）。请检查其权限，或将其复制到当前用户可读取的位置。</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>文件 %1 为空，没有可写入的内容。</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>文件 %1 对 TolvekStation PRO 来说过大：共 %2 字节，而最多只能容纳 %3 字节。更大的镜像会延伸到位于 %4 的成功标志所在页。</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>该文件只有 %n 字节，太短，无法容纳固件开头的向量表。</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>文件的第一个字 %1 不是位于设备 RAM 范围（%2 至 %3）内的栈指针。</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>文件的第二个字 %1 不是设备闪存中的复位地址（应为 %2 至 %3 之间的奇数地址）。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>无法读取文件 %1（%2）。</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>%1 是 DfuSe 文件，即自带地址信息的容器格式。更新程序只能写入原始镜像，请选择原始 .bin 镜像。</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>该文件末尾带有 DFU 后缀。更新程序只写入原始镜像：将略去该后缀，其余部分按原样写入。</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>当前用户无权打开该设备。udev 规则
%1
已安装在 %2 中：请拔下设备后重新插入。
该规则仅向在本机登录的用户授予访问权限，不适用于远程登录。更新程序从不需要 root 权限。</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>当前用户无权打开该设备：udev 规则
%1
未安装在 udev 读取规则的位置。请用以下命令安装：
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
然后拔下设备并重新插入。更新程序从不需要 root 权限。</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1（无法读取）</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 字节）</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>第 %1/%2 步</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>擦除</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>擦除全部存储器</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>保存成功标志</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>全部 %1 步已完成</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>在第 %1/%2 步中止：%3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1：%2 · 已完成 %3% · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>全部 %1 步已完成，但设备中的固件与文件不一致</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>全部 %1 步已完成，正在校验：回读固件 · 已完成 %L2% · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>正在估算剩余时间</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>即将完成</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>剩余约 %1 秒</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>剩余约 %1 分 %2 秒</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>剩余约 %1 分钟</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>保存成功标志（写入前固定等待 2 秒）</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>保存成功标志（确认前固定等待 2 秒）</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>TolvekStation PRO 固件更新程序 v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>正在更新固件...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>正在校验写入的内容…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>更新完成！请将设备断电重启。</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>开始更新固件</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>选择 firmware.bin</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>TolvekStation PRO 现已连接。</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>正在更新。现在关闭会使设备只写入一半，请等待更新结束。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>TolvekStation PRO 已连接，但暂时无法打开：按照下方提示操作后即可开始更新。</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>请先在引导加载程序模式下连接 TolvekStation PRO：检测到设备后即可开始更新。</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>选择固件文件</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>固件文件 (*.bin)</translation>
    </message>
</context>
</TS>
