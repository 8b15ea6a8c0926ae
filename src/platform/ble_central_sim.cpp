/*
 * Turns a central's calls into lines of text on a TCP socket, and the lines that come back into
 * state changes and signals. Requests only write; their outcome arrives later through `readLines`,
 * which cuts the stream into lines, and `handle`, which acts on each. The scanning flag is the
 * exception: it changes at once, without waiting for an answer. A socket error and an adapter that
 * is not powered on both end the scan and every link.
 */
#include "platform/ble_central_sim.h"

#include "platform/dlog.h"

namespace platform {
namespace {

QString list(const QStringList& items) { return items.isEmpty() ? "-" : items.join(','); }
// The lone "-" stands for no items, and empty items are skipped, so "a,,b" gives two entries.
QStringList unlist(const QString& text) {
  return text == "-" ? QStringList() : text.split(',', Qt::SkipEmptyParts);
}

}  // namespace

SimBleCentral::SimBleCentral(const QString& host, quint16 port) {
  connect(&socket_, &QTcpSocket::readyRead, this, &SimBleCentral::readLines);
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    DLOG("simulated radio: %s", qPrintable(socket_.errorString()));
    setAdapterState(StateUnsupported);
    dropLinks();
  });
  socket_.connectToHost(host, port);
}

// The socket is a member and is destroyed after this body has run. Its signals are cut first, or
// one emitted during its teardown would call into an object already half destroyed.
SimBleCentral::~SimBleCentral() { socket_.disconnect(this); }

void SimBleCentral::send(const QString& line) {
  // With no connection the line is dropped without a report to the caller.
  if (socket_.state() == QAbstractSocket::UnconnectedState) return;
  socket_.write((line + '\n').toUtf8());
}

void SimBleCentral::scanForPeripherals(const QString& service) {
  if (state() != StatePoweredOn) return;
  // Set before the request goes out, since `handle` ignores FOUND lines while this is false.
  scanning_ = true;
  send("SCAN " + service);
}

void SimBleCentral::stopScan() {
  if (!scanning_) return;
  // Cleared without waiting for the radio, so a FOUND line already on its way is discarded.
  scanning_ = false;
  send("STOPSCAN");
}

void SimBleCentral::connectPeripheral(const QString& identifier) {
  if (!knows(identifier) || peripheralState(identifier) != Disconnected) return;
  // Moving to Connecting here makes a second call return at the guard above until the radio
  // answers with CONNECTED, FAILED or DISCONNECTED.
  setPeripheralState(identifier, Connecting);
  send("CONNECT " + identifier);
}

void SimBleCentral::cancelPeripheralConnection(const QString& identifier) {
  // The state is left alone: the link counts as it did until the radio's DISCONNECTED line
  // arrives. A connection still being made can be cancelled too.
  if (peripheralState(identifier) == Disconnected) return;
  send("CANCEL " + identifier);
}

void SimBleCentral::discoverServices(const QString& identifier, const QStringList& services) {
  send("SERVICES " + identifier + ' ' + list(services));
}

void SimBleCentral::discoverCharacteristics(const QString& identifier, const QString& service,
                                            const QStringList& characteristics) {
  send("CHARS " + identifier + ' ' + service + ' ' + list(characteristics));
}

void SimBleCentral::setNotifyValue(const QString& identifier, const QString& characteristic,
                                   bool enabled) {
  send("NOTIFY " + identifier + ' ' + characteristic + (enabled ? " 1" : " 0"));
}

void SimBleCentral::writeValue(const QString& identifier, const QString& characteristic,
                               const QByteArray& value) {
  send("WRITE " + identifier + ' ' + characteristic + ' ' + QString::fromLatin1(value.toHex()));
}

void SimBleCentral::readLines() {
  // TCP keeps no line boundaries, so a read may end inside a line. The rest waits in `pending_`
  // for the next read, and text is decoded only once its line is whole, so a UTF-8 character split
  // between reads survives.
  pending_.append(socket_.readAll());
  qsizetype end;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(pending_.left(end));
    // Taken out before it is handled, so slots run by `handle` find the buffer already past this
    // line.
    pending_.remove(0, end + 1);
    handle(line);
  }
}

void SimBleCentral::setAdapterState(State state) {
  // Cleared before `setState`, so whatever that call sets off sees no scan. Powering on again does
  // not resume it; a new `scanForPeripherals` is needed.
  if (state != StatePoweredOn) scanning_ = false;
  setState(state);
}

void SimBleCentral::dropLinks() {
  for (const QString& identifier : linkedPeripherals()) {
    // The state changes before the signal, so a slot that asks for it reads Disconnected and may
    // connect again.
    setPeripheralState(identifier, Disconnected);
    emit peripheralDisconnected(identifier);
  }
}

void SimBleCentral::handle(const QString& line) {
  const QString verb = line.section(' ', 0, 0);
  const QString id = line.section(' ', 1, 1);
  const QString third = line.section(' ', 2, 2);
  const QString fourth = line.section(' ', 3, 3);
  if (verb == "STATE") {
    const int state = id.toInt();
    // Text that is no number reads as 0, and a number outside the enum's range becomes
    // StateUnknown. The test below uses the raw number, so such a value drops the links as well.
    setAdapterState(state >= StateUnknown && state <= StatePoweredOn ? State(state) : StateUnknown);
    if (state != StatePoweredOn) dropLinks();
  } else if (verb == "FOUND") {
    if (!scanning_) return;
    // Everything after the second space is the name, so "FOUND 7 Desk Lamp" gives the identifier
    // "7" and the name "Desk Lamp". The signal carries the name as read back from the base class.
    setPeripheralName(id, line.section(' ', 2));
    emit peripheralDiscovered(id, peripheralName(id));
  } else if (verb == "NAME") {
    setPeripheralName(id, line.section(' ', 2));
    emit peripheralNameUpdated(id, peripheralName(id));
  } else if (verb == "CONNECTED") {
    setPeripheralState(id, Connected);
    emit peripheralConnected(id);
  } else if (verb == "FAILED") {
    setPeripheralState(id, Disconnected);
    emit peripheralFailedToConnect(id);
  } else if (verb == "DISCONNECTED") {
    setPeripheralState(id, Disconnected);
    emit peripheralDisconnected(id);
  } else if (verb == "SERVICES") {
    emit servicesDiscovered(id, unlist(third));
  } else if (verb == "CHARS") {
    emit characteristicsDiscovered(id, third, unlist(fourth));
  } else if (verb == "NOTIFYING") {
    emit notificationStateUpdated(id, third, QByteArray::fromHex(fourth.toLatin1()));
  } else if (verb == "VALUE") {
    emit valueUpdated(id, third, QByteArray::fromHex(fourth.toLatin1()));
  } else if (verb == "WRITTEN") {
    emit valueWritten(id, third);
  } else {
    DLOG("simulated radio: unknown line %s", qPrintable(line));
  }
}

}  // namespace platform
