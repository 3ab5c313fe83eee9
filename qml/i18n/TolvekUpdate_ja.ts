<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en_US">
<context>
    <name>ActionBlock</name>
    <message>
        <source>Choose another file</source>
        <translation>別のファイルを選択</translation>
    </message>
    <message>
        <source>Open the update log</source>
        <translation>アップデートログを開く</translation>
    </message>
    <message>
        <source>The update log is here:</source>
        <translation>アップデートログの保存場所：</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.
Without options it opens the updater&apos;s window; zimflash(1) does the same from the command line.</source>
        <translation>USB DFUブートローダーを介して、TolvekStation PROに新しいファームウェアを書き込みます。
オプションを指定しない場合は、アップデーターのウィンドウを開きます。コマンドラインから同じ操作を行うには、zimflash(1)を使用します。</translation>
    </message>
    <message>
        <source>The firmware image to choose at start (a raw *.bin file).</source>
        <translation>起動時に選択しておくファームウェアイメージ（rawイメージの*.binファイル）。</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFUデバイス：未検出</translation>
    </message>
    <message>
        <source>DFU Device: Cannot reach USB devices</source>
        <translation>DFUデバイス：USBデバイスにアクセスできません</translation>
    </message>
    <message numerus="yes">
        <source>DFU Device: %n TolvekStation PRO devices detected</source>
        <translation>
            <numerusform>DFUデバイス：TolvekStation PROを%n台検出</numerusform>
        </translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFUデバイス：検出済み</translation>
    </message>
    <message>
        <source>DFU Device: Connected, but cannot be opened</source>
        <translation>DFUデバイス：接続済み（開けません）</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>ファームウェアの書き込みに失敗しました（エラーコード：%1）</translation>
    </message>
    <message>
        <source>Firmware verification failed at address %1</source>
        <translation>ファームウェアの検証に失敗しました（アドレス%1）</translation>
    </message>
    <message>
        <source>The firmware read back from the device differs from the file.</source>
        <translation>デバイスから読み出したファームウェアがファイルと一致しません。</translation>
    </message>
    <message>
        <source>Do not power-cycle the device yet: it would start firmware that is not the one you chose. Write the file once more.</source>
        <translation>まだデバイスの電源を入れ直さないでください。選択したものとは異なるファームウェアが起動してしまいます。ファイルをもう一度書き込んでください。</translation>
    </message>
    <message>
        <source>Verified: the device holds the image and the success flag.</source>
        <translation>検証済み：デバイスにイメージと成功フラグが書き込まれています。</translation>
    </message>
    <message>
        <source>The update could not be verified: the device did not let the updater read its flash back. The update itself ended without an error.</source>
        <translation>アップデートを検証できませんでした。デバイスがフラッシュメモリの読み出しを許可しませんでした。アップデート自体はエラーなく終了しています。</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>アップデートに成功しました。デバイスの電源を入れ直してください。</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>デバイスを再起動しました。</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>デバイスの再起動に失敗しました（エラーコード：%1）</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>全メモリを消去しています...</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>メモリを消去しました。デバイスに書き込みできるようになりました。</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>メモリの消去に失敗しました（エラーコード：%1）</translation>
    </message>
    <message>
        <source>Click Try Again to update the failed ones once more: those that are verified are left as they are.</source>
        <translation>「再試行」をクリックすると、失敗したデバイスをもう一度アップデートします。検証済みのデバイスはそのままです。</translation>
    </message>
    <message>
        <source>Verified: every device holds the image and the success flag.</source>
        <translation>検証済み：すべてのデバイスにイメージと成功フラグが書き込まれています。</translation>
    </message>
    <message>
        <source>Firmware programming failed on %1 of %2 devices</source>
        <translation>ファームウェアの書き込みに失敗しました（%2台中%1台）</translation>
    </message>
    <message>
        <source>The others are verified.</source>
        <translation>残りのデバイスは検証済みです。</translation>
    </message>
    <message>
        <source>%1 of %2 devices could not be verified: they did not let the updater read their flash back.</source>
        <translation>%2台中%1台のデバイスを検証できませんでした。これらのデバイスがフラッシュメモリの読み出しを許可しませんでした。</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>What the engine reported</source>
        <translation>エンジンからの報告</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>DeviceBlock</name>
    <message>
        <source>How to get access to the device</source>
        <translation>デバイスにアクセスする方法</translation>
    </message>
    <message numerus="yes">
        <source>Update all %n devices at once</source>
        <translation>
            <numerusform>%n台すべてを同時にアップデート</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Device to update:</source>
        <translation>アップデートするデバイス：</translation>
    </message>
    <message>
        <source>Device to update</source>
        <translation>アップデートするデバイス</translation>
    </message>
</context>
<context>
    <name>DeviceRows</name>
    <message>
        <source>%1: update progress %2 %</source>
        <translation>%1：アップデートの進行状況%2%</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>詳細</translation>
    </message>
</context>
<context>
    <name>DeviceUpdate</name>
    <message>
        <source>Verified</source>
        <translation>検証済み</translation>
    </message>
    <message>
        <source>Written, but it could not be read back to verify it.</source>
        <translation>書き込みましたが、検証のための読み出しができませんでした。</translation>
    </message>
    <message>
        <source>The firmware read back differs from the file at %1.</source>
        <translation>読み出したファームウェアがアドレス%1でファイルと一致しません。</translation>
    </message>
</context>
<context>
    <name>EraseBlock</name>
    <message>
        <source>Erase all memory</source>
        <translation>全メモリを消去</translation>
    </message>
    <message>
        <source>The whole flash memory is erased first, which takes longer.</source>
        <translation>先にフラッシュメモリ全体を消去するため、時間が長くかかります。</translation>
    </message>
</context>
<context>
    <name>FailurePanel</name>
    <message>
        <source>Hide details</source>
        <translation>詳細を非表示</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>詳細</translation>
    </message>
</context>
<context>
    <name>FailureWords</name>
    <message>
        <source>The device left the USB bus during the update.</source>
        <translation>アップデート中にデバイスがUSBバスから切断されました。</translation>
    </message>
    <message>
        <source>Check the cable, put the device back into its boot loader and click Try Again. Its firmware is incomplete until an update ends.</source>
        <translation>ケーブルを確認し、デバイスを再びブートローダーモードにしてから「再試行」をクリックしてください。アップデートが完了するまで、デバイスのファームウェアは不完全な状態です。</translation>
    </message>
    <message>
        <source>Several devices were found and none was picked.</source>
        <translation>複数のデバイスが見つかりましたが、どれも選択されていません。</translation>
    </message>
    <message>
        <source>Pick the device to update, or unplug the others, and click Try Again.</source>
        <translation>アップデートするデバイスを選択するか、他のデバイスを取り外してから「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO was not found on the USB bus.</source>
        <translation>USBバス上にTolvekStation PROが見つかりません。</translation>
    </message>
    <message>
        <source>Connect it in its boot loader and click Try Again once the status line says it is detected.</source>
        <translation>ブートローダーモードで接続し、ステータス行に「検出済み」と表示されたら「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>This user may not open the TolvekStation PRO.</source>
        <translation>このユーザーにはTolvekStation PROを開く権限がありません。</translation>
    </message>
    <message>
        <source>Install the udev rule as the hint below says, plug the device in again and click Try Again.</source>
        <translation>下のヒントに従ってudevルールをインストールし、デバイスを接続し直してから「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO stopped answering.</source>
        <translation>TolvekStation PROが応答しなくなりました。</translation>
    </message>
    <message>
        <source>Unplug it, put it back into its boot loader and click Try Again.</source>
        <translation>デバイスを取り外し、再びブートローダーモードにしてから「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>The device refused to erase a page of its flash.</source>
        <translation>デバイスがフラッシュメモリのページの消去を拒否しました。</translation>
    </message>
    <message>
        <source>Click Try Again. If it fails again, switch on &quot;Erase all memory&quot; and try once more.</source>
        <translation>「再試行」をクリックしてください。再び失敗する場合は、「全メモリを消去」をオンにしてもう一度お試しください。</translation>
    </message>
    <message>
        <source>The device refused to write a page of its flash.</source>
        <translation>デバイスがフラッシュメモリのページへの書き込みを拒否しました。</translation>
    </message>
    <message>
        <source>The firmware file could not be read.</source>
        <translation>ファームウェアファイルを読み取れませんでした。</translation>
    </message>
    <message>
        <source>Check that the file is still there and readable, or choose it again.</source>
        <translation>ファイルが存在し、読み取り可能であることを確認するか、ファイルを選択し直してください。</translation>
    </message>
</context>
<context>
    <name>FileCheckPanel</name>
    <message>
        <source>This file cannot be written.</source>
        <translation>このファイルは書き込めません。</translation>
    </message>
    <message>
        <source>Check this file before writing it.</source>
        <translation>書き込む前にこのファイルを確認してください。</translation>
    </message>
    <message>
        <source>Write it anyway</source>
        <translation>このまま書き込む</translation>
    </message>
</context>
<context>
    <name>LogPathField</name>
    <message>
        <source>Path of the update log</source>
        <translation>アップデートログのパス</translation>
    </message>
</context>
<context>
    <name>ProgressBlock</name>
    <message>
        <source>%1: %2% completed (%3 bytes)</source>
        <translation>%1：%2%完了（%3バイト）</translation>
    </message>
    <message>
        <source>%1% completed (%2 bytes)</source>
        <translation>%1%完了（%2バイト）</translation>
    </message>
    <message>
        <source>Update progress: %1 %</source>
        <translation>アップデートの進行状況：%1%</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Serial number %1</source>
        <translation>シリアル番号：%1</translation>
    </message>
    <message>
        <source>At USB port %1</source>
        <translation>USBポート%1に接続</translation>
    </message>
    <message>
        <source>Opening it failed (%1). Unplug the device and plug it in again.</source>
        <translation>デバイスを開けませんでした（%1）。デバイスを取り外して、もう一度接続してください。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO cannot take this file.</source>
        <translation>TolvekStation PROはこのファイルを受け付けません。</translation>
    </message>
    <message>
        <source>Choose the firmware image made for it.</source>
        <translation>このデバイス用のファームウェアイメージを選択してください。</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>アップデートが完了しませんでした。</translation>
    </message>
    <message>
        <source>Click Try Again. The details below say what the device answered.</source>
        <translation>「再試行」をクリックしてください。デバイスの応答は下の「詳細」で確認できます。</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. Choose it again.</source>
        <translation>ファイル「%1」はもう存在しません。もう一度選択してください。</translation>
    </message>
    <message>
        <source>%1 is a folder, not a firmware file.</source>
        <translation>「%1」はフォルダーであり、ファームウェアファイルではありません。</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file, so it cannot be a firmware image.</source>
        <translation>「%1」は通常のファイルではないため、ファームウェアイメージにはなりません。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2). Check its permissions or copy it somewhere this user can read.</source>
        <translation>ファイル「%1」を読み取れません（%2）。アクセス権を確認するか、このユーザーが読み取れる場所にコピーしてください。</translation>
    </message>
    <message>
        <source>The file %1 is empty: there is nothing to write.</source>
        <translation>ファイル「%1」は空です。書き込む内容がありません。</translation>
    </message>
    <message>
        <source>The file %1 is too large for the TolvekStation PRO: %2 bytes, where at most %3 fit. A larger image would reach into the page of the success flag at %4.</source>
        <translation>ファイル「%1」はTolvekStation PROには大きすぎます（%2バイト、上限%3バイト）。これより大きいイメージは、%4にある成功フラグのページにまで達してしまいます。</translation>
    </message>
    <message numerus="yes">
        <source>It is only %n byte(s) long, too short to begin with the vector table that firmware starts with.</source>
        <translation>
            <numerusform>サイズが%nバイトしかなく、ファームウェアの先頭にあるべきベクターテーブルを収めるには短すぎます。</numerusform>
        </translation>
    </message>
    <message>
        <source>Its first word, %1, is not a stack pointer inside the device&apos;s RAM (%2 to %3).</source>
        <translation>先頭のワード（%1）が、デバイスのRAM内（%2～%3）を指すスタックポインターではありません。</translation>
    </message>
    <message>
        <source>Its second word, %1, is not a reset address in the device&apos;s flash (an odd address from %2 to %3).</source>
        <translation>2番目のワード（%1）が、デバイスのフラッシュメモリ内のリセットアドレス（%2～%3の奇数アドレス）ではありません。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read (%2).</source>
        <translation>ファイル「%1」を読み取れません（%2）。</translation>
    </message>
    <message>
        <source>%1 is a DfuSe file, a container that names its own addresses. The updater writes raw images only: choose the raw .bin image.</source>
        <translation>「%1」はDfuSeファイル（書き込み先アドレスを内部に持つコンテナー形式）です。アップデーターはrawイメージのみを書き込みます。rawイメージの.binファイルを選択してください。</translation>
    </message>
    <message>
        <source>It ends in a DFU suffix. The updater writes raw images: it leaves the suffix out and writes the rest as it is.</source>
        <translation>ファイルの末尾にDFUサフィックスがあります。アップデーターはrawイメージを書き込むため、サフィックスを除いた残りの部分をそのまま書き込みます。</translation>
    </message>
</context>
<context>
    <name>UdevRuleHint</name>
    <message>
        <source>This user may not open it. The udev rule
%1
is installed in %2: unplug the device and plug it in again.
The rule gives access to the user logged in at this computer, not to a remote login. The updater never needs root.</source>
        <translation>このユーザーにはデバイスを開く権限がありません。次のudevルールは
%1
%2にインストール済みです。デバイスを取り外して、もう一度接続してください。
このルールでアクセスできるのは、このコンピューターに直接ログインしているユーザーで、リモートログインは対象外です。アップデーター自体をrootで実行する必要はありません。</translation>
    </message>
    <message>
        <source>This user may not open it: the udev rule
%1
is not installed where udev reads it. Install it with
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
then unplug the device and plug it in again. The updater never needs root.</source>
        <translation>このユーザーにはデバイスを開く権限がありません。次のudevルールは
%1
udevが読み込む場所にインストールされていません。次のコマンドでインストールしてください：
sudo cp %2 \
/etc/udev/rules.d/
sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger
その後、デバイスを取り外して、もう一度接続してください。アップデーター自体をrootで実行する必要はありません。</translation>
    </message>
</context>
<context>
    <name>UpdateChoice</name>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1（読み取り不可）</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2バイト）</translation>
    </message>
</context>
<context>
    <name>UpdateProgress</name>
    <message>
        <source>Step %1 of %2</source>
        <translation>ステップ%1/%2</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>消去中</translation>
    </message>
    <message>
        <source>Erasing all memory</source>
        <translation>全メモリを消去中</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>書き込み中</translation>
    </message>
    <message>
        <source>Storing the success flag</source>
        <translation>成功フラグを保存中</translation>
    </message>
    <message>
        <source>All %1 steps done</source>
        <translation>全%1ステップ完了</translation>
    </message>
    <message>
        <source>Stopped in step %1 of %2: %3</source>
        <translation>ステップ%1/%2で停止：%3</translation>
    </message>
    <message>
        <source>%1: %2 · %3% done · %4</source>
        <translation>%1：%2 · %3%完了 · %4</translation>
    </message>
    <message>
        <source>All %1 steps done, but the device does not hold the file</source>
        <translation>全%1ステップ完了。ただし、デバイスの内容がファイルと一致しません</translation>
    </message>
    <message>
        <source>All %1 steps done, checking: reading the firmware back · %L2% done · %3</source>
        <translation>全%1ステップ完了、検証中：ファームウェアを読み出し中 · %L2%完了 · %3</translation>
    </message>
    <message>
        <source>estimating the time left</source>
        <translation>残り時間を計算中</translation>
    </message>
    <message>
        <source>almost done</source>
        <translation>まもなく完了</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>残り約%1秒</translation>
    </message>
    <message>
        <source>about %1 min %2 s left</source>
        <translation>残り約%1分%2秒</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>残り約%1分</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is written)</source>
        <translation>成功フラグを保存中（書き込み前に2秒間待機）</translation>
    </message>
    <message>
        <source>Storing the success flag (a fixed 2 s pause before it is confirmed)</source>
        <translation>成功フラグを保存中（確認前に2秒間待機）</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TolvekStation PRO Firmware Updater v%1</source>
        <translation>TolvekStation PRO ファームウェアアップデーター v%1</translation>
    </message>
    <message>
        <source>Updating firmware...</source>
        <translation>ファームウェアをアップデートしています...</translation>
    </message>
    <message>
        <source>Checking what was written…</source>
        <translation>書き込んだ内容を確認しています…</translation>
    </message>
    <message>
        <source>Update complete! Please power cycle your device.</source>
        <translation>アップデートが完了しました。デバイスの電源を入れ直してください。</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>最初に戻る</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>ファームウェアアップデートを開始</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <translation>firmware.binを選択</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected now.</source>
        <translation>TolvekStation PROが接続されました。</translation>
    </message>
    <message>
        <source>An update is running. Closing now would leave the device half-written: please wait until it has ended.</source>
        <translation>アップデート中です。今閉じると、デバイスへの書き込みが途中で終わってしまいます。完了するまでお待ちください。</translation>
    </message>
    <message>
        <source>The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.</source>
        <translation>TolvekStation PROは接続されていますが、まだ開けません。下のヒントの手順を行うと、アップデートを開始できます。</translation>
    </message>
    <message>
        <source>Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.</source>
        <translation>まずTolvekStation PROをブートローダーモードで接続してください。検出されると、すぐにアップデートを開始できます。</translation>
    </message>
    <message>
        <source>Choose a firmware file</source>
        <translation>ファームウェアファイルを選択</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>ファームウェアファイル (*.bin)</translation>
    </message>
</context>
</TS>
