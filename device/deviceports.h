#pragma once
// Tells the device library where each serial port leads, from the data root
// and the local configuration's port map.
void configureDevicePorts();
