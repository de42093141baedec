#!/usr/bin/env python3
# A link with a delay, on loopback: listens on a free port of 127.0.0.1 and
# passes every connection on to 127.0.0.1:TARGET, each byte held DELAY_MS in
# each direction (as far away as a server across a network; the bytes keep
# their order, and what is under way does not hold up what follows). Prints
# its port on the first line of its output. With --count FILE it keeps in FILE
# the round trips so far: the times a client spoke again after the server had
# answered, over every connection. Ends when its input closes.
import argparse
import asyncio
import os
import sys

round_trips = 0


def count_round_trip(path):
    global round_trips
    round_trips += 1
    if path:
        with open(path + ".new", "w") as f:
            f.write(f"{round_trips}\n")
        os.replace(path + ".new", path)


async def carry(reader, writer, delay, on_data):
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            wait = due - asyncio.get_running_loop().time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                break
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while True:
            data = await reader.read(65536)
            if data:
                on_data()
            queue.put_nowait((asyncio.get_running_loop().time() + delay, data))
            if not data:
                break
    except ConnectionError:
        queue.put_nowait((0, b""))
    try:
        await sender
    except ConnectionError:
        pass


async def serve(target, delay, count_path):
    async def connection(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
        except OSError:
            client_writer.close()
            return
        answered = [True]

        def from_client():
            if answered[0]:
                answered[0] = False
                count_round_trip(count_path)

        def from_server():
            answered[0] = True

        await asyncio.gather(carry(client_reader, server_writer, delay, from_client),
                             carry(server_reader, client_writer, delay, from_server))

    server = await asyncio.start_server(connection, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    closed = loop.create_future()

    def input_read():
        if not sys.stdin.buffer.read1(4096) and not closed.done():
            closed.set_result(None)

    loop.add_reader(sys.stdin.fileno(), input_read)
    await closed
    os._exit(0)   # the connections end with the process


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target", type=int)
    parser.add_argument("delay_ms", type=float)
    parser.add_argument("--count")
    args = parser.parse_args()
    if args.count:
        with open(args.count, "w") as f:
            f.write("0\n")
    asyncio.run(serve(args.target, args.delay_ms / 1000.0, args.count))


if __name__ == "__main__":
    main()
