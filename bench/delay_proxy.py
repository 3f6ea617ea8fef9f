#!/usr/bin/python3
"""A network round trip on one machine: forwards TCP connections on
127.0.0.1 to a PostgreSQL server (its Unix socket or a TCP address) and
holds every packet, in each direction, for half the round trip before
passing it on. Packets keep their order and are not held behind one
another, as on a line with that latency.

    delay_proxy.py <upstream> <round trip ms> [<ms> ...]

<upstream> is a socket file (…/.s.PGSQL.5432) or host:port. Each round
trip gets a free port; once all listen, one line "<ms>:<port> ..." says
which. Runs until killed.
"""
import asyncio
import sys


async def forward(reader, writer, delay):
    # Each chunk is due `delay` after it arrived; the writer waits for that
    # moment only, so a stream of chunks pays the latency once, not per chunk.
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while True:
            data = await reader.read(1 << 16)
            if not data:
                break
            queue.put_nowait((loop.time() + delay, data))
    except ConnectionError:
        pass
    queue.put_nowait((loop.time() + delay, None))
    try:
        await sender
    except ConnectionError:
        pass


def open_upstream(upstream):
    if ":" in upstream and not upstream.startswith("/"):
        host, port = upstream.rsplit(":", 1)
        return asyncio.open_connection(host, int(port))
    return asyncio.open_unix_connection(upstream)


async def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    upstream = sys.argv[1]
    servers, ports = [], []
    for ms in sys.argv[2:]:
        delay = float(ms) / 2000.0

        async def client(reader, writer, delay=delay):
            try:
                up_reader, up_writer = await open_upstream(upstream)
            except OSError:
                writer.close()
                return
            await asyncio.gather(forward(reader, up_writer, delay),
                                 forward(up_reader, writer, delay))

        server = await asyncio.start_server(client, "127.0.0.1", 0)
        servers.append(server)
        ports.append("%s:%d" % (ms, server.sockets[0].getsockname()[1]))
    print(" ".join(ports), flush=True)
    await asyncio.gather(*(s.serve_forever() for s in servers))


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
