#pragma once
// Workflows shared by more than one network window.
class QWidget;

namespace Net {

// Monitoring information alone ("单独获取监控信息", and "下载授权信息" of the data declaration):
// authenticate, fetch, write back to the card, close the session.
void fetchMonitoringInformation(QWidget* parent);

} // namespace Net
